// The built client as a black box: start-up, exit codes, logs and the
// one-client-per-install rule.
#include "client_folder.h"
#include "support/child_process.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ClientProcess, MissingShadersEndsWithMinusOneAndTheTwoLogLines)
{
    ClientFolder folder(false);
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(client.wait(20s), 255);
    EXPECT_EQ(folder.log(),
              "Starting Client...\n"
              "CRITICAL ERROR: shaders/vertex.glsl not found in current directory!\n"
              "Please ensure the 'shaders' folder is next to the executable.\n");
    EXPECT_NE(folder.errorLog().find("The 'shaders' folder is missing. Reinstall ZORV from the website."),
              std::string::npos);
}

TEST(ClientProcess, SecondInstanceClosesTheFirstThenRuns)
{
    ClientFolder folder(true);
    ChildProcess first;
    ASSERT_TRUE(first.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();

    // The first keeps writing to its own (now nameless) log; whatever appears
    // under the name from here on is the second's.
    std::filesystem::remove(folder.dir.file("runtime/client/client_log.txt"));
    ChildProcess second;
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.path(), folder.environment()));
    EXPECT_EQ(first.wait(15s), 0);
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s))
        << folder.log() << folder.errorLog();
    EXPECT_TRUE(second.running());
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(15s), 0) << folder.log() << folder.errorLog();
}

TEST(ClientProcess, ClientsOutsideAnInstallFolderRunSideBySide)
{
    // No shaders beside the executable: not installed, so no lock. Both run
    // from a working folder that has shaders.
    ClientFolder folder(false);
    std::filesystem::create_directories(folder.dir.file("a"));
    std::filesystem::create_directories(folder.dir.file("b"));
    copyRunTimeData(folder.dir.file("a"));
    copyRunTimeData(folder.dir.file("b"));
    ChildProcess first, second;
    ASSERT_TRUE(first.start({folder.exe}, folder.dir.file("a"), folder.environment()));
    ASSERT_TRUE(second.start({folder.exe}, folder.dir.file("b"), folder.environment()));
    auto loopStarted = [&](const char* sub) {
        return readWholeFile(folder.dir.file(std::string(sub) + "/runtime/client/client_log.txt"))
                   .find("Starting Main Loop...") != std::string::npos;
    };
    ASSERT_TRUE(eventually([&] { return loopStarted("a") && loopStarted("b"); }, 20s));
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    first.signal(SIGTERM);
    second.signal(SIGTERM);
    EXPECT_EQ(first.wait(15s), 0);
    EXPECT_EQ(second.wait(15s), 0);
}
