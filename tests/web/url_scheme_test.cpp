/*
 * Checks the desktop entry that registers the client as the handler for its link scheme. It covers
 * where the entry file goes under XDG_DATA_HOME, that registering writes the quoted client path
 * with the %u link placeholder, and that a later registration rewrites it. It also checks how
 * desktopEntryText escapes awkward paths so that each one stays on a single Exec line.
 */
#include "web/url_scheme.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(UrlScheme, DesktopEntryStartsTheClientWithTheLink)
{
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    ::setenv("ZORV_NO_DESKTOP", "1", 1);
    EXPECT_EQ(desktopEntryPath(), dir.file("data/applications/zorv-client.desktop"));
    ASSERT_TRUE(registerUrlScheme("/opt/zorv/zorv-client"));
    std::string entry = readWholeFile(desktopEntryPath());
    // rfind from position 0 can only match a prefix, so this checks that the entry begins with the
    // group header.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The path is quoted and followed by %u, where the launcher puts the clicked link.
    EXPECT_NE(entry.find("\nExec=\"/opt/zorv/zorv-client\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/zorv;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);

    // Rewritten at every start with the current path.
    ASSERT_TRUE(registerUrlScheme("/home/a/zorv/zorv-client"));
    EXPECT_NE(readWholeFile(desktopEntryPath()).find("Exec=\"/home/a/zorv/zorv-client\" %u"), std::string::npos);
}

TEST(UrlScheme, PathsAreQuotedForTheExecKey)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/a b/zorv-client", R"(Exec="/a b/zorv-client" %u)"},
        {"/a\"b/c", R"(Exec="/a\\"b/c" %u)"},
        {"/a$HOME/`x`/c", R"(Exec="/a\\$HOME/\\`x\\`/c" %u)"},
        {"/a\\b/c", R"(Exec="/a\\\\b/c" %u)"},
        {"/100%/c", R"(Exec="/100%%/c" %u)"},
        {"/a\nb/c", R"(Exec="/a\nb/c" %u)"},
    };
    for (const Case& c : cases) {
        std::string entry = desktopEntryText(c.path);
        // Wrapping the expected Exec line in newlines makes only a whole line match, not part of
        // another key.
        EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos) << entry;
        // Whatever the path holds, the entry keeps its own lines.
        EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 7) << entry;
    }
}
