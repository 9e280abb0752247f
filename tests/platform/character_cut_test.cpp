#include "platform/character_cut.h"

#include <gtest/gtest.h>
#include <string>

TEST(CharacterCut, KeepsWholeCharactersOnly)
{
    const std::string vietnamese = "Vễ"; // 'V', then three bytes
    const std::string emoji = "a\xF0\x9F\x98\x80" "b"; // a four-byte character between two letters
    struct Case {
        const char* what;
        std::string text;
        size_t maxBytes;
        std::string kept;
    };
    const Case cases[] = {
        {"shorter than the cut", "Ann", 31, "Ann"},
        {"exactly the cut", "Ann", 3, "Ann"},
        {"plain bytes", "Annabel", 3, "Ann"},
        {"nothing", "Ann", 0, ""},
        {"empty", "", 5, ""},
        {"after a lead", vietnamese, 2, "V"},
        {"inside three bytes", vietnamese, 3, "V"},
        {"after three bytes", vietnamese + "x", 4, vietnamese},
        {"four bytes, one kept", emoji, 2, "a"},
        {"four bytes, two kept", emoji, 3, "a"},
        {"four bytes, three kept", emoji, 4, "a"},
        {"four bytes whole", emoji, 5, "a\xF0\x9F\x98\x80"},
        {"a lone lead at the cut", "ab\xC3", 2, "ab"},
        // Broken text: stray continuation bytes stand alone, and a lead
        // whose character ended before the cut is kept.
        {"stray continuation bytes", std::string(10, '\x80'), 4, std::string(4, '\x80')},
        {"a short character, then strays", "\xC3\xA9\x80\x80\x80", 3, "\xC3\xA9\x80"},
        {"bytes that start nothing", "\xFF\xFE\xF8\x80", 3, "\xFF\xFE\xF8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cutToWholeCharacters(c.text, c.maxBytes), c.kept);
        EXPECT_EQ(wholeCharactersLength(c.text, c.maxBytes), c.kept.size());
    }
}

// What is left of a text someone else cut by bytes: a character its end
// cuts short is left out, and nothing else.
TEST(CharacterCut, CompleteCharactersLeaveOutACharacterCutShortAtTheEnd)
{
    struct Case {
        const char* what;
        std::string text;
        size_t length;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"plain", "Ann", 3},
        {"ends on a whole character", "V\xE1\xBB\x85", 4},
        {"a lead alone", "ab\xC3", 2},
        {"two of three bytes", "V\xE1\xBB", 1},
        {"three of four bytes", "a\xF0\x9F\x98", 1},
        {"four bytes whole", "a\xF0\x9F\x98\x80", 5},
        {"stray continuation bytes", std::string(5, '\x80'), 5},
        {"a short character, then a stray", "\xC3\xA9\x80", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(completeCharactersLength(c.text), c.length);
    }
}

// The example a website gave: a long name cut to a 32-byte buffer keeps no
// half character at its end, whatever the cut's place.
TEST(CharacterCut, ALongNameEndsOnACharacterAtEveryCut)
{
    std::string name = "V";
    while (name.size() < 250)
        name += "ễ\xF0\x9F\x98\x80é";
    for (size_t cut = 0; cut <= name.size(); ++cut) {
        std::string kept = cutToWholeCharacters(name, cut);
        ASSERT_LE(kept.size(), cut);
        ASSERT_GE(kept.size() + 3, std::min(cut, name.size())) << "more than one character left out at " << cut;
        ASSERT_EQ(kept, name.substr(0, kept.size()));
        ASSERT_TRUE(kept.size() == name.size() || !isContinuationByte(static_cast<unsigned char>(name[kept.size()])))
            << "cut inside a character at " << cut;
    }
}
