#include "session/frame_clock.h"

#include "platform/game_clock.h"
#include "session/client_state.h"

void startFrameClock()
{
    lastFrameTime = static_cast<float>(gameClockSeconds());
}

float advanceFrameClock()
{
    float now = static_cast<float>(gameClockSeconds());
    frameDeltaTime = now - lastFrameTime;
    lastFrameTime = now;
    return frameDeltaTime;
}
