// The frame pacer on a clock the test moves: how long it asks the loop to
// wait, never how long anything really takes.
#include "graphics/frame_pacer.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Runs frames whose work takes the given seconds each (cycled) and whose
// swap returns at once; the end time of each frame after its wait.
std::vector<double> frameEnds(FramePacer& pacer, const std::vector<double>& work, int frames)
{
    std::vector<double> ends;
    double now = 10.0;
    for (int i = 0; i < frames; ++i) {
        now += work[size_t(i) % work.size()];
        now += pacer.waitAfterFrame(now);
        ends.push_back(now);
    }
    return ends;
}

}

TEST(FramePacer, PeriodIsTheDisplaysRefreshOrSixtyWhereUnknown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {
        {60, 1.0 / 60}, {144, 1.0 / 144}, {75, 1.0 / 75}, {0, 1.0 / 60},
        {-60, 1.0 / 60}, {nan, 1.0 / 60}, {5, 1.0 / 60}, {100000, 1.0 / 60},
    };
    for (auto [rate, period] : cases)
        EXPECT_DOUBLE_EQ(FramePacer(rate).period(), period) << rate;
}

TEST(FramePacer, ASwapThatReturnsAtOnceIsHeldToTheRefreshRate)
{
    // Light frames of 1 to 3 ms: without waits they would run at 500 a second.
    FramePacer pacer(60);
    std::vector<double> ends = frameEnds(pacer, {0.001, 0.003, 0.002}, 121);
    EXPECT_NEAR(ends.back() - ends.front(), 2.0, 1e-9); // 120 periods
    for (size_t i = 1; i < ends.size(); ++i)
        EXPECT_NEAR(ends[i] - ends[i - 1], 1.0 / 60, 1e-9) << i;
}

TEST(FramePacer, FramesThatAlreadyTakeAPeriodAreNotHeldBack)
{
    // A swap that waits for the display ends frames a period apart, give or
    // take a little: the pacer adds no more than that little.
    FramePacer vsync(60);
    double now = 5.0, waited = 0.0;
    for (int i = 0; i < 120; ++i) {
        now += 1.0 / 60 + (i % 2 ? 0.0003 : -0.0003);
        double wait = vsync.waitAfterFrame(now);
        EXPECT_LE(wait, 0.0006) << i;
        waited += wait;
        now += wait;
    }
    EXPECT_LT(waited, 0.04);

    // Slow frames (30 a second) are never waited on.
    FramePacer slow(60);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(slow.waitAfterFrame(1.0 + i / 30.0), 0.0) << i;
}

TEST(FramePacer, LateFramesKeepTheAverageButALongStallIsNotCaughtUp)
{
    // Half a period late once: the next frame comes sooner, so the rate over
    // the second holds.
    FramePacer pacer(60);
    std::vector<double> ends = frameEnds(pacer, {0.001, 0.001, 0.001, 0.025, 0.001, 0.001}, 61);
    EXPECT_NEAR(ends.back() - ends.front(), 1.0, 1.0 / 60);

    // A stall of a quarter second: the following light frames go on a period
    // apart from its end, with no burst of unpaced frames to make up for it.
    FramePacer stalled(60);
    std::vector<double> after = frameEnds(stalled, {0.001, 0.001, 0.25, 0.001, 0.001, 0.001}, 6);
    EXPECT_NEAR(after[3] - after[2], 1.0 / 60, 1e-9);
    EXPECT_NEAR(after[4] - after[3], 1.0 / 60, 1e-9);
}
