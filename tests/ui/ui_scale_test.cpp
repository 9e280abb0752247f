/*
 * Checks computeUiScale against a table of window sizes and content scales. The rows include a
 * zero-sized window that falls back to 1 and large windows that are clamped at 1.85.
 */
#include "ui/interface_setup.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(UiScale, FromWindowSizeAndContentScale)
{
    struct Case {
        int width, height;
        float xs, ys;
        float expected;
    };
    const Case cases[] = {
        {1280, 720, 1.0f, 1.0f, 1.0f},
        {1280, 720, 2.0f, 2.0f, 1.85f},
        {2560, 1440, 1.0f, 1.0f, std::sqrt(2.0f)},
        {640, 360, 1.0f, 1.25f, 1.25f},
        {0, 0, 0.0f, 0.0f, 1.0f},
        {1280, 2880, 1.0f, 1.0f, 1.85f}, // a tall window: sqrt(4) = 2, clamped
    };
    // The window size is streamed into each failure message so the failing row can be found.
    for (const Case& c : cases)
        EXPECT_NEAR(computeUiScale(c.width, c.height, c.xs, c.ys), c.expected, 1e-5f) << c.width << "x" << c.height;
}
