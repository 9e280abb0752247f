#include "platform/text_fields.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

TEST(TextFields, ReadStopsAtFirstZeroOrFieldEnd)
{
    const char terminated[8] = {'a', 'b', 0, 'c', 'd', 0, 0, 0};
    EXPECT_EQ(stringFromField(terminated, sizeof(terminated)), "ab");
    const char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(stringFromField(full, sizeof(full)), "wxyz");
    EXPECT_EQ(stringFromField(nullptr, 4), "");
    EXPECT_EQ(stringFromField(full, 0), "");
}

TEST(TextFields, WriteCutsToSizeMinusOneAndZeroFills)
{
    char field[32];
    std::memset(field, 'q', sizeof(field));
    writeTextField(field, sizeof(field), std::string(40, 'n'));
    EXPECT_EQ(stringFromField(field, sizeof(field)), std::string(31, 'n'));
    EXPECT_EQ(field[31], 0);

    // A name a website sent, longer than the buffer: no half character at its end.
    std::memset(field, 'q', sizeof(field));
    std::string name = "V";
    for (int i = 0; i < 80; ++i)
        name += "ễ";
    writeTextField(field, sizeof(field), name);
    EXPECT_EQ(stringFromField(field, sizeof(field)), name.substr(0, 31));
    writeTextField(field, sizeof(field), "V" + name);
    EXPECT_EQ(stringFromField(field, sizeof(field)), "V" + name.substr(0, 28));
    EXPECT_EQ(field[29], 0);

    std::memset(field, 'q', sizeof(field));
    writeTextField(field, sizeof(field), "Guest");
    EXPECT_EQ(stringFromField(field, sizeof(field)), "Guest");
    for (size_t i = 5; i < sizeof(field); ++i)
        EXPECT_EQ(field[i], 0) << i;
}
