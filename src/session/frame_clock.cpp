/*
 * Keeps the frame time step in session state: startFrameClock sets the reference time, and each
 * advanceFrameClock call stores and returns the seconds since the previous one.
 */
#include "session/frame_clock.h"

#include "platform/game_clock.h"
#include "session/session_state.h"

void startFrameClock()
{
    sessionState.lastFrameTime = static_cast<float>(gameClockSeconds());
}

float advanceFrameClock()
{
    float now = static_cast<float>(gameClockSeconds());
    sessionState.frameDeltaTime = now - sessionState.lastFrameTime;
    sessionState.lastFrameTime = now;
    return sessionState.frameDeltaTime;
}
