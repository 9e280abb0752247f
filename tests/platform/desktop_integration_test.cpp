#include "platform/desktop_integration.h"
#include "platform/launch_program.h"

#include "support/child_process.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stand-in program that appends `word` to `marker` when it runs.
void writeRecorder(const std::string& path, const std::string& marker, const std::string& word)
{
    writeWholeFile(path, "#!/bin/sh\necho " + word + " >> '" + marker + "'\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

}

TEST(DesktopIntegration, OneSettingSwitchesTheDesktopOff)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false},
    };
    for (const auto& [value, allowed] : cases) {
        ScopedVariable setting("ZORV_NO_DESKTOP", value);
        EXPECT_EQ(desktopIntegrationAllowed(), allowed) << (value ? value : "(unset)");
    }
    // CI's own variable means nothing to the client.
    ScopedVariable setting("ZORV_NO_DESKTOP", nullptr);
    ScopedVariable ci("CI", "true");
    EXPECT_TRUE(desktopIntegrationAllowed());
}

TEST(DesktopIntegration, ErrorBoxRunsADialogOnlyWhenTheDesktopIsAllowed)
{
    // A stand-in dialog program on PATH records that it ran.
    TempDir dir;
    std::string marker = dir.file("shown");
    writeWholeFile(dir.file("zenity"), "#!/bin/sh\necho shown >> '" + marker + "'\n");
    ASSERT_EQ(::chmod(dir.file("zenity").c_str(), 0755), 0);
    ScopedVariable path("PATH", dir.path().c_str());
    ScopedVariable display("DISPLAY", ":99");

    {
        ScopedVariable setting("ZORV_NO_DESKTOP", "1");
        ::testing::internal::CaptureStderr();
        showErrorBox("ZORV", "switched off");
        // The caller logs the error in English; the box adds no second line.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(readWholeFile(marker), "");
    }
    {
        ScopedVariable setting("ZORV_NO_DESKTOP", "0");
        ::testing::internal::CaptureStderr();
        showErrorBox("ZORV", "switched on");
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(readWholeFile(marker), "shown\n");
    }
}

// An empty or relative PATH entry names a folder relative to wherever the
// client was started from; an opener planted there must never run.
TEST(DesktopIntegration, HelpersComeOnlyFromAbsolutePathEntries)
{
    TempDir work, trusted;
    std::string marker = work.file("ran");
    ::mkdir(work.file("bin").c_str(), 0755);
    writeRecorder(work.file("xdg-open"), marker, "planted");
    writeRecorder(work.file("bin/xdg-open"), marker, "planted-relative");
    writeRecorder(trusted.file("xdg-open"), marker, "trusted");
    ScopedWorkingDirectory inWork(work.path());

    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {":bin:.", false},
        {"::bin:./bin:" + trusted.path() + ":", true},
        {work.path() + "/missing:bin:" + trusted.path(), true},
    };
    for (const auto& [path, found] : cases) {
        writeWholeFile(marker, "");
        ScopedVariable pathVariable("PATH", path.c_str());
        EXPECT_EQ(startUrlOpener("https://example.invalid/"), found) << path;
        if (found) {
            EXPECT_TRUE(eventually([&] { return !readWholeFile(marker).empty(); }, std::chrono::seconds(10)));
        }
        EXPECT_EQ(readWholeFile(marker), found ? "trusted\n" : "") << path;
    }
    // A folder that merely carries the program's name is not a program.
    ::mkdir(trusted.file("xdg-mime").c_str(), 0755);
    ScopedVariable pathVariable("PATH", trusted.path().c_str());
    EXPECT_EQ(findProgram("xdg-mime"), "");
    EXPECT_EQ(findProgram("xdg-open"), trusted.file("xdg-open"));
}
