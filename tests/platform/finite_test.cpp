/*
 * Checks the finite-number helpers: allFinite and isFinite reject any NaN or infinity,
 * clampedOrLow clamps into a range and sends NaN to the low end, and truncatedToInt truncates
 * toward zero, pinning out-of-range or infinite values to INT_MAX or INT_MIN and NaN to 0.
 */
#include "platform/finite.h"

#include <climits>
#include <gtest/gtest.h>
#include <limits>

namespace {
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
}

TEST(Finite, EveryNumberMustBeFinite)
{
    EXPECT_TRUE(allFinite(0.0f, -1e30f, 5.0f));
    // The 2.0 is a double among floats, so allFinite must accept mixed argument types.
    EXPECT_TRUE(allFinite(1.0f, 2.0, 3.0f, 4.0f, 5.0f, 6.0f));
    EXPECT_FALSE(allFinite(kNan, 0.0f, 0.0f));
    EXPECT_FALSE(allFinite(0.0f, -kInf, 0.0f));
    EXPECT_FALSE(allFinite(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, kInf));
    EXPECT_FALSE(isFinite(glm::vec3(0.0f, kNan, 0.0f)));
    EXPECT_FALSE(isFinite(glm::quat(1.0f, 0.0f, 0.0f, kInf)));
}

TEST(Finite, ClampsSendNanToTheLowEnd)
{
    const struct {
        float value, expected;
    } cases[] = {{0.5f, 0.5f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {kNan, 0.0f}, {kInf, 1.0f}, {-kInf, 0.0f}};
    // NaN compares false against both bounds; the table requires it to give the low bound, 0.
    for (const auto& c : cases)
        EXPECT_EQ(clampedOrLow(c.value, 0.0f, 1.0f), c.expected) << c.value;
}

TEST(Finite, TruncationPinsWhatIntCannotHold)
{
    const struct {
        double value;
        int expected;
    } cases[] = {{2.9, 2},           {-2.9, -2},           {double(kNan), 0},
                 {1e300, INT_MAX},   {-1e300, INT_MIN},    {double(kInf), INT_MAX},
                 {double(-kInf), INT_MIN}, {2147483647.5, INT_MAX}};
    // 2147483647.5 truncates to 2147483647, exactly INT_MAX, and -2.9 goes toward zero to -2.
    for (const auto& c : cases)
        EXPECT_EQ(truncatedToInt(c.value), c.expected) << c.value;
}
