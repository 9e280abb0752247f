/*
 * Checks the health bar's per-frame smoothing and its helpers for the fill fraction, the shown
 * number and the fill colour. The fixture resets the shared interface state before and after each
 * test, so one test's smoothed values never carry into the next. frames() drives updateHealthBar
 * at a fixed step of 1/60 s, so every expected value can be worked out from exponential approach
 * rates.
 */
#include "ui/health_bar.h"
#include "ui/interface_state.h"
#include "ui/theme.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class HealthBarTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        resetInterfaceState();
    }
    static void frames(int count, float health, float maxHealth = 100.0f)
    {
        for (int i = 0; i < count; ++i)
            updateHealthBar(health, maxHealth, 1.0f / 60.0f);
    }
};

// Only red, green and blue are compared; alpha is not checked.
void expectColour(ImVec4 actual, ImVec4 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

}

TEST_F(HealthBarTest, StaysHiddenAtFullHealth)
{
    frames(60, 100.0f);
    EXPECT_FLOAT_EQ(interfaceState.healthBarVisibility, 0.0f);
    EXPECT_FLOAT_EQ(interfaceState.healthDisplay, 1.0f);
}

TEST_F(HealthBarTest, DamageDropsTheFillFastWhileTheTrailDrainsSlowly)
{
    frames(1, 40.0f);
    // The fill moves toward its target by 1 - exp(-14·dt) each frame, about 0.208 at 60 fps, so
    // going from 1.0 toward 0.4 it reaches about 0.875 after one frame.
    float k = 1.0f - std::exp(-14.0f / 60.0f);
    float display = 1.0f + (0.4f - 1.0f) * k;
    EXPECT_NEAR(interfaceState.healthDisplay, display, 1e-5f);
    // The trail follows the new fill, not the target, at the slower rate of 2.5.
    EXPECT_NEAR(interfaceState.healthTrail, 1.0f + (display - 1.0f) * (1.0f - std::exp(-2.5f / 60.0f)), 1e-5f);
    EXPECT_NEAR(interfaceState.healthBarVisibility, 1.0f - std::exp(-10.0f / 60.0f), 1e-5f);

    frames(30, 40.0f); // half a second
    EXPECT_NEAR(interfaceState.healthDisplay, 0.4f, 0.01f);
    EXPECT_GT(interfaceState.healthTrail, interfaceState.healthDisplay + 0.15f);
    frames(300, 40.0f);
    EXPECT_NEAR(interfaceState.healthTrail, 0.4f, 0.01f);
    EXPECT_GT(interfaceState.healthBarVisibility, 0.99f); // still hurt

    frames(1, 100.0f); // a gain lifts the trail with the fill
    EXPECT_FLOAT_EQ(interfaceState.healthTrail, interfaceState.healthDisplay);
    frames(300, 100.0f);
    EXPECT_LT(interfaceState.healthBarVisibility, 0.01f);
}

TEST_F(HealthBarTest, FractionNumberAndColour)
{
    EXPECT_FLOAT_EQ(healthFraction(50.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(healthFraction(50.0f, -5.0f), 0.0f);
    EXPECT_FLOAT_EQ(healthFraction(150.0f, 100.0f), 1.0f);
    EXPECT_FLOAT_EQ(healthFraction(-5.0f, 100.0f), 0.0f);

    // The table expects positive values rounded up, and -0.4 shown as "0" rather than "-0".
    const std::pair<float, const char*> numbers[] = {
        {40.0f, "40"}, {12.2f, "13"}, {0.0f, "0"}, {-0.4f, "0"}, {-3.5f, "-3"}, {100.0f, "100"},
    };
    for (auto [health, text] : numbers)
        EXPECT_EQ(healthNumberText(health), text) << health;

    expectColour(healthFillColour(0.0f), palette::danger);
    expectColour(healthFillColour(0.5f), palette::amber);
    expectColour(healthFillColour(1.0f), palette::accent);
}
