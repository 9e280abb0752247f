// The full and the coarse reading of the game clock.
#include "platform/game_clock.h"

#include <gtest/gtest.h>

namespace {

// Both readings count from the process's start, so limits taken on one are
// seconds on the other too; they differ by no more than a kernel tick.
TEST(GameClock, CoarseReadingsShareTheFullClocksOrigin)
{
    const double full = gameClockSeconds();
    const double coarse = coarseGameClockSeconds();
    EXPECT_GE(full, 0.0);
    EXPECT_NEAR(coarse, full, 0.05);
}

TEST(GameClock, TheTestClockReplacesBothReadings)
{
    setGameClockForTesting([] { return 1.0e9; });
    EXPECT_EQ(gameClockSeconds(), 1.0e9);
    EXPECT_EQ(coarseGameClockSeconds(), 1.0e9);
    setGameClockForTesting(nullptr);
    EXPECT_LT(coarseGameClockSeconds(), 1.0e9);
}

} // namespace
