/*
 * Paces the render loop by sleeping after each buffer swap until the next slot of a fixed period,
 * taken from the display's reported refresh rate. waitAfterFrame keeps the schedule in
 * lastFrameEnd_ and only does arithmetic on the times it is given. paceAfterSwap feeds it the
 * steady clock and does the sleep.
 */
#include "graphics/frame_pacer.h"

#include "graphics/window.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr double kDefaultRate = 60.0;
// Reported rates outside this range are a display that doesn't know its own.
constexpr double kLowestRate = 20.0;
constexpr double kHighestRate = 1000.0;

double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}

FramePacer::FramePacer(double refreshRate)
{
    bool usable = std::isfinite(refreshRate) && refreshRate >= kLowestRate && refreshRate <= kHighestRate;
    // E.g. a rate of 144 gives about 6.94 ms; a reported 0 or 5000 falls back to 60, about 16.7
    // ms.
    period_ = 1.0 / (usable ? refreshRate : kDefaultRate);
}

double FramePacer::waitAfterFrame(double now)
{
    // The first frame only starts the schedule and does not wait.
    if (lastFrameEnd_ < 0.0 || !std::isfinite(now)) {
        lastFrameEnd_ = now;
        return 0.0;
    }
    double slot = lastFrameEnd_ + period_;
    if (now < slot) {
        lastFrameEnd_ = slot;
        return slot - now;
    }
    // With a 16.7 ms period and the slot at 100 ms, a frame ending at 110 keeps 100, so the next
    // slot is 116.7; a frame ending at 120 restarts the schedule from 120.
    lastFrameEnd_ = now - slot < period_ ? slot : now;
    return 0.0;
}

void FramePacer::paceAfterSwap()
{
    double wait = waitAfterFrame(secondsNow());
    if (wait > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

double displayRefreshRate()
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode ? mode->refreshRate : 0.0;
}
