/*
 * Tests translate, translateLabel and the language file. With englishUi false, the text before any
 * "##" is looked up in translationTable and the suffix is kept; translateLabel also drops the
 * suffix. readLanguageFile selects English only when a plain file starts with "en", and
 * writeLanguageFile writes "en" or "vi" by replacing whatever sits at the path.
 */
#include "localisation/localisation.h"

#include "localisation/localisation_state.h"
#include "support/planted_files.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class LocalisationTest : public ::testing::Test {
protected:
    // localisationState is global, so it is reset after each test to keep a changed englishUi from
    // reaching the next test.
    void TearDown() override { resetLocalisationState(); }
};

}

TEST_F(LocalisationTest, VietnameseLooksUpTheKeyAndKeepsTheSuffix)
{
    localisationState.englishUi = false;
    // The key is the text before "##", matched exactly. "English" has no entry, so that label
    // comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Log in", "Đăng nhập"},
        {"Log in##submit", "Đăng nhập##submit"},
        {"log in", "log in"},          // letter case matters
        {"Log in ", "Log in "},        // so does a trailing blank
        {"##only", "##only"},          // empty key has no entry
        {"English##language", "English##language"},
        {"ZORV stopped because of an error", "ZORV dừng vì gặp lỗi"},
        {"  ·  since ", "  ·  từ "},
    };
    for (auto [english, shown] : cases)
        EXPECT_EQ(translate(english), shown) << english;
    // The table must hold exactly 123 entries, so adding or removing one changes this count.
    EXPECT_EQ(translationTable().size(), 123u);
}

TEST_F(LocalisationTest, EnglishReturnsTextUnchanged)
{
    localisationState.englishUi = true;
    EXPECT_EQ(translate("Log in##submit"), "Log in##submit");
    EXPECT_EQ(translateLabel("Sign in with browser##login"), "Sign in with browser");
    localisationState.englishUi = false;
    EXPECT_EQ(translateLabel("Sign in with browser##login"), "Đăng nhập bằng trình duyệt");
    // A lone "#" is not a "##" suffix, so it is returned as it is.
    EXPECT_EQ(translateLabel("#"), "#");
}

TEST_F(LocalisationTest, LanguageFileSelectsEnglishOnlyForLeadingEn)
{
    TempDir dir;
    // Only a leading lowercase "en" counts: "english" and "en\r\n" select English, while "EN", "
    // en" and "e" do not.
    const std::pair<const char*, bool> cases[] = {
        {"en", true}, {"english\nvi", true}, {"en\r\n", true},
        {"EN", false}, {"e", false}, {"", false}, {" en", false}, {"vi", false},
    };
    for (auto [contents, english] : cases) {
        writeWholeFile(dir.file(kLanguageFile), contents);
        EXPECT_EQ(readLanguageFile(dir.file(kLanguageFile)), english) << contents;
    }
    EXPECT_FALSE(readLanguageFile(dir.file("absent.txt")));

    std::string error;
    ASSERT_TRUE(writeLanguageFile(dir.file(kLanguageFile), true, error)) << error;
    EXPECT_EQ(readWholeFile(dir.file(kLanguageFile)), "en");
    ASSERT_TRUE(writeLanguageFile(dir.file(kLanguageFile), false, error));
    EXPECT_EQ(readWholeFile(dir.file(kLanguageFile)), "vi");

    // A link planted under the file's name is replaced, not written through.
    const std::string precious = "alias ls='rm -rf'\n";
    writeWholeFile(dir.file("target"), precious);
    ::unlink(dir.file(kLanguageFile).c_str());
    // The language file becomes a link to target just before the write.
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file(kLanguageFile).c_str()), 0);
    ASSERT_TRUE(writeLanguageFile(dir.file(kLanguageFile), true, error));
    // The target keeps its contents and the path now reads as English, so the write replaced the
    // link instead of following it.
    EXPECT_EQ(readWholeFile(dir.file("target")), precious);
    EXPECT_TRUE(readLanguageFile(dir.file(kLanguageFile)));
}

// A language file planted in place of the client's (English behind a link or
// at the start of a huge file, a FIFO nobody writes to) is refused at once
// and selects the default language.
TEST_F(LocalisationTest, PlantedLanguageFilesSelectTheDefault)
{
    TempDir dir;
    const std::string path = dir.file(kLanguageFile);
    for (const PlantedKind& planted : plantedKinds()) {
        plant(planted.kind, path, "en");
        EXPECT_FALSE(readLanguageFile(path)) << planted.name;
        // The planted file and the ".fifo" and ".target" files beside it are removed, so each kind
        // starts from an empty place.
        for (const char* beside : {"", ".fifo", ".target"})
            std::filesystem::remove_all(path + beside);
    }
    // This file starts with "en", but being longer than kMaxLanguageFileBytes is enough to make it
    // select the default.
    writeWholeFile(path, "en" + std::string(kMaxLanguageFileBytes, '\n'));
    EXPECT_FALSE(readLanguageFile(path));
}
