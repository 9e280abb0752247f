#include "platform/protected_data.h"
#include "web/saved_token.h"

#include "support/planted_files.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SavedTokenTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1); }

    static mode_t modeOf(const std::string& path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }

    std::string keyFile() const { return dir.file("config/zorv/data.key"); }

    TempDir dir;
    std::string path = dir.file("auth_token.txt");
    std::string error;
};

}

TEST_F(SavedTokenTest, RoundTripIsSealedAndOwnerOnly)
{
    std::string token = "secret-token-\xC3\xA9\r\n-with-line-breaks";
    ASSERT_TRUE(saveToken(path, token, error));
    EXPECT_EQ(loadSavedToken(path), token);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    EXPECT_EQ(modeOf(dir.file("config/zorv")), 0700u);
    EXPECT_EQ(readWholeFile(path).find("secret-token"), std::string::npos);

    // A second save replaces the file and keeps the key.
    std::string key = readWholeFile(keyFile());
    ASSERT_TRUE(saveToken(path, "second", error));
    EXPECT_EQ(loadSavedToken(path), "second");
    EXPECT_EQ(readWholeFile(keyFile()), key);
}

TEST_F(SavedTokenTest, PlainFilesGiveTheirFirstLine)
{
    struct Case {
        std::string content;
        std::string token;
    };
    const Case cases[] = {
        {"plain-token\r\nsecond line\n", "plain-token"},
        {"plain-token", "plain-token"},
        {" spaced \n", " spaced "},
        {"\nlater", ""},
        {"", ""},
        {std::string("bin\0ary\x01\xff", 9), std::string("bin\0ary\x01\xff", 9)},
        // Starts like a sealed file: never sent as a token.
        {"ZVP1short", ""},
    };
    for (const Case& c : cases) {
        writeWholeFile(path, c.content);
        EXPECT_EQ(loadSavedToken(path), c.token);
    }
    EXPECT_EQ(loadSavedToken(dir.file("missing.txt")), "");
    EXPECT_EQ(loadSavedToken(dir.path()), ""); // a folder
}

TEST_F(SavedTokenTest, SealedFilesThatCannotBeOpenedAreNoToken)
{
    ASSERT_TRUE(saveToken(path, "good", error));
    std::string sealed = readWholeFile(path);

    // Altered bytes, a cut-off file and another user's key all fail to open.
    std::string altered = sealed;
    altered[altered.size() / 2] ^= 0x40;
    writeWholeFile(path, altered);
    EXPECT_EQ(loadSavedToken(path), "");
    writeWholeFile(path, sealed.substr(0, sealed.size() - 1));
    EXPECT_EQ(loadSavedToken(path), "");

    writeWholeFile(path, sealed);
    writeWholeFile(keyFile(), std::string(32, 'x'));
    ::chmod(keyFile().c_str(), 0600);
    EXPECT_EQ(loadSavedToken(path), "");
}

// Whatever another program plants in the token's place (a link to a file it
// wants sent as the bearer token, a FIFO that would hold the start, a huge
// file) is no token, and is refused at once.
TEST_F(SavedTokenTest, PlantedFilesAreNoToken)
{
    for (const PlantedKind& planted : plantedKinds()) {
        plant(planted.kind, path, "first-line-of-another-file\n");
        EXPECT_EQ(loadSavedToken(path), "") << planted.name;
        for (const char* beside : {"", ".fifo", ".target"})
            std::filesystem::remove_all(path + beside);
    }

    // The player's own sealed token elsewhere is not taken through a link.
    std::string target = dir.file("other-file.txt");
    ASSERT_TRUE(saveToken(target, "good", error));
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(loadSavedToken(path), "");
    ::unlink(path.c_str());

    // A token too long to be read back is not saved in the first place.
    EXPECT_FALSE(saveToken(path, std::string(kMaxSavedTokenBytes, 't'), error));
    EXPECT_FALSE(std::filesystem::exists(path));
    writeWholeFile(path, std::string(kMaxSavedTokenBytes + 1, 't'));
    EXPECT_EQ(loadSavedToken(path), "");
}

TEST_F(SavedTokenTest, KeyOthersCanReadIsNotUsed)
{
    ASSERT_TRUE(saveToken(path, "good", error));
    ::chmod(keyFile().c_str(), 0644);
    EXPECT_EQ(loadSavedToken(path), "");
    std::string before = readWholeFile(path);
    EXPECT_FALSE(saveToken(path, "other", error));
    EXPECT_EQ(readWholeFile(path), before);
}

TEST_F(SavedTokenTest, FailedSaveKeepsTheOldFile)
{
    writeWholeFile(path, "old-token\n");
    // The configuration folder cannot be made under a regular file.
    writeWholeFile(dir.file("config"), "not a folder");
    EXPECT_FALSE(saveToken(path, "new", error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(readWholeFile(path), "old-token\n");

    ::setenv("XDG_CONFIG_HOME", dir.file("config2").c_str(), 1);
    EXPECT_FALSE(saveToken(dir.file("no-such-folder/auth_token.txt"), "new", error));
    EXPECT_NE(error.find(dir.file("no-such-folder/auth_token.txt")), std::string::npos) << error;
    EXPECT_EQ(loadSavedToken(path), "old-token");
}

TEST(ProtectedData, SealingTwiceDiffersAndEmptyWorks)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    std::string first, second, opened;
    ASSERT_TRUE(protectForUser("same", first));
    ASSERT_TRUE(protectForUser("same", second));
    EXPECT_NE(first, second);
    ASSERT_TRUE(unprotectForUser(first, opened));
    EXPECT_EQ(opened, "same");
    ASSERT_TRUE(protectForUser("", first));
    ASSERT_TRUE(unprotectForUser(first, opened));
    EXPECT_EQ(opened, "");
    EXPECT_EQ(userKeyPath(), dir.file("config/zorv/data.key"));
}
