#include "session/chat.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ChatFilter, NormalizingKeepsOnlyLowerCasedAsciiLettersAndDigits)
{
    EXPECT_EQ(normalizeForFilter("A.b C-1 ồ\t2!"), "abc12");
    EXPECT_EQ(normalizeForFilter("Đẹp"), "p");
    EXPECT_EQ(normalizeForFilter(""), "");
}

TEST(ChatFilter, WordsKeepUtf8LettersTogetherAndLowerOnlyAscii)
{
    using Words = std::vector<std::string>;
    EXPECT_EQ(splitFilterWords("Xin CHÀO,bạn!  ok"), (Words {"xin", "chÀo", "bạn", "ok"}));
    EXPECT_EQ(splitFilterWords("  ...  "), Words {});
    EXPECT_EQ(splitFilterWords("a1_b2"), (Words {"a1", "b2"}));
}

TEST(ChatFilter, BlocksByTheRulesOfEachList)
{
    const struct {
        const char* text;
        bool blocked;
    } cases[] = {
        // English: anywhere inside the letters, whatever the case or spacing.
        {"what the fuck", true},
        {"F.U.C.K", true},
        {"s h i t happens", true},
        {"xxbitchyy", true},
        {"ASSHOLE", true},
        {"bast ard!", true},
        {"hello there", false},
        {"fück", false}, // English words are matched in ASCII only
        // Vietnamese: whole words only.
        {"đồ lồn", true},
        {"địt", true},
        {"ĐỊT", false},   // capital Vietnamese letters are not lowered
        {"lồnx", false},
        {"ông dm", true},
        {"DCM!", true},
        {"admin", false}, // "dm" inside a longer word
        {"dit nhau", true},
        // Single words: only when the whole message is that word.
        {"lon", true},
        {" Lon! ", true},
        {"lon nuoc ngot", false},
        {"cac ban oi", false},
        {"du", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isChatMessageBlocked(c.text), c.blocked) << c.text;
}
