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

// A sender that cut a long name by bytes, as the protocol lets it, may leave
// part of a character at its end: the name reads as the same name cut here,
// whole characters only. A shorter text is read as it was sent.
TEST(TextFields, ReadLeavesOutACharacterItsSenderCutShort)
{
    const std::string a29(29, 'a');
    struct Case {
        const char* what;
        std::string bytes; // what the 32-byte field holds, then zeros
        std::string read;
    };
    const Case cases[] = {
        {"cut at size - 1 inside a character", a29 + "\xE1\xBB", a29},
        {"full, with no zero, inside a character", a29 + "bc\xC3", a29 + "bc"},
        {"full, whole characters", a29 + "\xE1\xBB\x85", a29 + "\xE1\xBB\x85"},
        {"cut at size - 1 after a whole character", a29 + "\xC3\xA9", a29 + "\xC3\xA9"},
        {"a four-byte character cut after its third byte", a29.substr(1) + "\xF0\x9F\x98", a29.substr(1)},
        {"broken, but shorter than its field", "V\xE1\xBB", "V\xE1\xBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char field[32] = {};
        std::memcpy(field, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(stringFromField(field, sizeof(field)), c.read);
    }
}
