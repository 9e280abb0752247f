#include "platform/game_clock.h"

#include <chrono>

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

void setGameClockForTesting(std::function<double()> clock)
{
    testClock = std::move(clock);
}
