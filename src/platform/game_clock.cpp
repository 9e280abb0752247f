#include "platform/game_clock.h"

#include <chrono>

#include <time.h>

namespace {
const auto clockStart = std::chrono::steady_clock::now();
std::function<double()> testClock;
}

double gameClockSeconds()
{
    if (testClock)
        return testClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
}

double coarseGameClockSeconds()
{
    if (testClock) [[unlikely]]
        return testClock();
    // The steady clock is CLOCK_MONOTONIC, and the coarse clock its last
    // tick: both count from the same origin.
    timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return gameClockSeconds(); // a clock that stood still would stop no runaway script
    const std::chrono::steady_clock::duration sinceBoot =
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    return std::chrono::duration<double>(sinceBoot - clockStart.time_since_epoch()).count();
}

void setGameClockForTesting(std::function<double()> clock)
{
    testClock = std::move(clock);
}
