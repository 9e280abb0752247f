/*
 * Checks isValidAssetName: names of 1 to 40 bytes made of letters, digits, '_' and '-' pass, while
 * dots, slashes, spaces, non-ASCII bytes and an embedded NUL fail.
 */
#include "platform/asset_name.h"

#include <gtest/gtest.h>

TEST(AssetName, OnlyPlainNamesOfOneTo40BytesPass)
{
    const std::pair<std::string, bool> cases[] = {
        {"explosion", true},
        {"Step_2-left", true},
        {"Button_Big-2", true},
        {std::string(40, 'a'), true},
        {std::string(41, 'a'), false},
        {"", false},
        {"boom.wav", false},
        {"logo.png", false},
        {"../secret", false},
        {"sub/boom", false},
        {"with space", false},
        {"caf\xc3\xa9", false},
        {std::string("nul\0byte", 8), false},
    };
    // The name is quoted in the failure message so that an empty name or trailing bytes are
    // visible.
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(isValidAssetName(name), valid) << "'" << name << "'";
}
