#include "ui/avatar_initial.h"

#include <gtest/gtest.h>

TEST(AvatarInitial, TakesTheFirstWholeCharacter)
{
    struct Case {
        std::string name;
        std::string initial;
    };
    const Case cases[] = {
        {"Bot", "B"},
        {"\xC4\x90\xE1\xBA\xA1t", "\xC4\x90"},              // "Đạt": a two-byte letter
        {"\xE1\xBA\xA0nh", "\xE1\xBA\xA0"},                 // "Ạnh": a three-byte letter
        {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80"},          // four bytes
        {"", ""},
        {"\xC4", "?"},                                      // cut short
        {"\xE1\xBA", "?"},
        {"\xE1" "ab", "?"},                                 // lead byte without its continuation
        {"\x80" "abc", "?"},                                // a continuation byte first
        {"\xFF", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(avatarInitial(c.name), c.initial) << c.name;
}
