#include "web/avatar_download.h"
#include "web/runtime_environment.h"
#include "web/saved_token.h"
#include "web/web_state.h"
#include "world/avatar.h"

#include "platform/private_files.h"
#include "support/other_user.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

TEST(ConfigFile, WebAndVersionLinesWithTrimmedEnds)
{
    struct Case {
        const char* contents;
        const char* web;
        const char* version;
    };
    const Case cases[] = {
        {"web=https://zorv.test/ \r\nversion=1.2\n", "https://zorv.test", "1.2"},
        {" web=https://ignored\nversion=\n", "", ""},
        {"web=a\nweb=b//\nWEB=c\n", "b", ""},
        {"version=2.0 /\r\r\nother=1\n", "", "2.0"},
        {"", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        webState.configWeb.clear();
        webState.configVersion.clear();
        writeWholeFile(dir.file("zorv.cfg"), c.contents);
        readConfigFile(dir.file("zorv.cfg").c_str());
        EXPECT_EQ(webState.configWeb, c.web) << c.contents;
        EXPECT_EQ(webState.configVersion, c.version) << c.contents;
    }
    webState.configWeb.clear();
    readConfigFile(dir.file("absent.cfg").c_str());
    EXPECT_EQ(webState.configWeb, "");
    webState.configVersion.clear();
}

// The client's files stay in runtime/client under the working folder only
// when nobody else can change that folder or the ones above it; otherwise
// they go to the user's own folder, and one line says why.
TEST(RuntimeFolder, AFolderAnotherUserCouldChangeIsRefusedForTheUsersOwn)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> arrange;
        bool kept;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"fresh folder", [](const TempDir&) {}, true},
        {"existing private folders",
         [](const TempDir& work) {
             ::mkdir(work.file("runtime").c_str(), 0700);
             ::mkdir(work.file("runtime/client").c_str(), 0700);
         },
         true},
        {"working folder anyone can write", [](const TempDir& work) { ::chmod(work.path().c_str(), 01777); },
         false},
        {"runtime group-writable",
         [](const TempDir& work) {
             ::mkdir(work.file("runtime").c_str(), 0700);
             ::chmod(work.file("runtime").c_str(), 0770);
         },
         false},
        {"runtime/client anyone can write",
         [](const TempDir& work) {
             ::mkdir(work.file("runtime").c_str(), 0755);
             ::mkdir(work.file("runtime/client").c_str(), 0700);
             ::chmod(work.file("runtime/client").c_str(), 0777);
         },
         false},
        // Only the user or root can have put a link in a folder only they
        // can change: the folder it leads to is the user's choice.
        {"runtime the user's own link",
         [](const TempDir& work) {
             ::mkdir(work.file("elsewhere").c_str(), 0700);
             (void)!::symlink(work.file("elsewhere").c_str(), work.file("runtime").c_str());
         },
         true},
        {"runtime a link into a folder anyone can write",
         [](const TempDir& work) {
             ::mkdir(work.file("elsewhere").c_str(), 0700);
             ::chmod(work.file("elsewhere").c_str(), 0777);
             (void)!::symlink(work.file("elsewhere").c_str(), work.file("runtime").c_str());
         },
         false},
        {"runtime/client another user's",
         [](const TempDir& work) {
             ::mkdir(work.file("runtime").c_str(), 0755);
             ::mkdir(work.file("runtime/client").c_str(), 0700);
             (void)!::chown(work.file("runtime/client").c_str(), 65534, 65534);
         },
         false, true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "Skipping \"" << c.name << "\": only root can give a folder away.\n";
            continue;
        }
        TempDir work, state;
        c.arrange(work);
        ScopedVariable stateHome("XDG_STATE_HOME", state.path().c_str());
        ScopedWorkingDirectory inWork(work.path());
        std::string line = chooseRuntimeFolder();
        if (c.kept) {
            EXPECT_EQ(line, "") << c.name;
            EXPECT_EQ(webState.runtimeFolder, "runtime/client") << c.name;
            EXPECT_EQ(runtimeFile("client_log.txt").shown, "runtime/client/client_log.txt");
            EXPECT_TRUE(std::filesystem::is_directory(work.file("runtime/client"))) << c.name;
        } else {
            const std::string own = state.file("zorv/client");
            EXPECT_EQ(webState.runtimeFolder, own) << c.name;
            EXPECT_EQ(line.rfind("WARNING: Not keeping the client's files in runtime/client: ", 0), 0u) << line;
            EXPECT_NE(line.find("Using " + own + " instead."), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            struct stat info {};
            ASSERT_EQ(::stat(own.c_str(), &info), 0) << c.name;
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
        }
        ::chmod(work.path().c_str(), 0700);
    }

    // Without any home the files go to a fresh private temporary folder.
    TempDir work;
    ::chmod(work.path().c_str(), 0777);
    ScopedVariable stateHome("XDG_STATE_HOME", nullptr);
    ScopedVariable home("HOME", nullptr);
    ScopedWorkingDirectory inWork(work.path());
    EXPECT_NE(chooseRuntimeFolder(), "");
    const std::string own = webState.runtimeFolder;
    EXPECT_EQ(own.rfind(temporaryFolder() + "/zorv-client-", 0), 0u) << own;
    std::string reason;
    EXPECT_TRUE(folderKeptByUser(own, reason)) << reason;
    std::filesystem::remove_all(own);
    ::chmod(work.path().c_str(), 0700);
    resetWebState();
}

namespace {

// A working folder the client refuses, so its files go to the user's own
// state folder; the web state is put back afterwards.
class OwnRuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ::chmod(work.path().c_str(), 0777); }
    void TearDown() override
    {
        ::chmod(work.path().c_str(), 0700);
        resetWebState();
    }

    TempDir work, state;
    ScopedWorkingDirectory inWork {work.path()};
};

}

// The state folder is checked at every step as it is opened and used through
// what was opened: swapped afterwards for a folder holding someone else's
// token, it gives neither their token nor the player's files to them.
TEST_F(OwnRuntimeFolderTest, SwappingTheStateFolderAfterItWasChosenChangesNothing)
{
    ScopedVariable stateHome("XDG_STATE_HOME", state.path().c_str());
    ASSERT_NE(chooseRuntimeFolder(), "");
    ASSERT_EQ(webState.runtimeFolder, state.file("zorv/client"));
    writeWholeFile(state.file("zorv/client/auth_token.txt"), "players-token\n");

    std::filesystem::rename(state.file("zorv"), state.file("players"));
    std::filesystem::create_directories(state.file("zorv/client"));
    writeWholeFile(state.file("zorv/client/auth_token.txt"), "their-token\n");

    EXPECT_EQ(loadSavedToken(runtimeFile(kSavedTokenFile)), "players-token");
    std::string error;
    EXPECT_TRUE(saveAvatar(AvatarData {}, runtimeFile(kAvatarFile), error)) << error;
    EXPECT_TRUE(std::filesystem::exists(state.file("players/client/avatar.txt")));
    EXPECT_FALSE(std::filesystem::exists(state.file("zorv/client/avatar.txt")));
    EXPECT_EQ(runtimeFile(kAvatarFile).shown, state.file("zorv/client/avatar.txt"));
}

// A state folder reached through a step someone else could change, or
// through links that never end, is not used at all: the files go to a fresh
// private temporary folder, and the log line says why.
TEST_F(OwnRuntimeFolderTest, StateFolderThroughAStepOthersControlIsNotUsed)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> arrange; // the step above XDG_STATE_HOME
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"a step anyone can write",
         [](const std::string& step) {
             ::mkdir(step.c_str(), 0700);
             ::chmod(step.c_str(), 0777);
         }},
        {"another user's step",
         [](const std::string& step) {
             ::mkdir(step.c_str(), 0755);
             (void)!::chown(step.c_str(), 65534, 65534);
         },
         true},
        {"a link in a folder anyone can write",
         [&](const std::string& step) {
             std::string open = step + "-open";
             ::mkdir(open.c_str(), 0700);
             ::chmod(open.c_str(), 01777);
             (void)!::symlink(state.path().c_str(), (open + "/link").c_str());
             (void)!::symlink((open + "/link").c_str(), step.c_str());
         }},
        {"a link loop",
         [&](const std::string& step) {
             (void)!::symlink((step + "-b").c_str(), step.c_str());
             (void)!::symlink(step.c_str(), (step + "-b").c_str());
         }},
        {"a chain of links too long",
         [&](const std::string& step) {
             std::string target = state.path();
             for (int i = 0; i < 9; ++i) {
                 std::string link = step + "-" + std::to_string(i);
                 (void)!::symlink(target.c_str(), link.c_str());
                 target = link;
             }
             (void)!::symlink(target.c_str(), step.c_str());
         }},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "Skipping \"" << c.name << "\": only root can give a folder away.\n";
            continue;
        }
        SCOPED_TRACE(c.name);
        TempDir shared;
        std::string step = shared.file("shared");
        c.arrange(step);
        ScopedVariable stateHome("XDG_STATE_HOME", (step + "/state").c_str());
        std::string line = chooseRuntimeFolder();
        const std::string own = webState.runtimeFolder;
        EXPECT_EQ(own.rfind(temporaryFolder() + "/zorv-client-", 0), 0u) << own;
        EXPECT_NE(line.find("Using " + own + " instead."), std::string::npos) << line;
        // The line says why the state folder was passed over too.
        EXPECT_NE(line.find("Not using " + step + "/state/zorv/client either: "), std::string::npos) << line;
        EXPECT_FALSE(std::filesystem::exists(state.file("zorv"))) << c.name;
        std::filesystem::remove_all(own);
    }
}

// A state folder behind the user's own link, or behind a link that root put
// in a folder only root can change, is the user's folder: every start keeps
// the files there, not in a fresh temporary folder each time. The player is
// `nobody`, so that root's link is not the player's own.
TEST(RuntimeFolder, StateFolderBehindARootOrOwnLinkIsKeptAcrossStarts)
{
    std::string unavailable = otherUserUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    TempDir system;
    ::chmod(system.path().c_str(), 0755);
    const std::string home = system.file("home"), links = system.file("links"), work = system.file("work");
    ::mkdir(home.c_str(), 0700);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    ::mkdir(links.c_str(), 0755);
    ASSERT_EQ(::symlink((home + "/state").c_str(), (links + "/state").c_str()), 0);
    // The install's runtime folder is refused: anyone can write the install.
    ::mkdir(work.c_str(), 0700);
    ::chmod(work.c_str(), 0777);

    struct Case {
        const char* name;
        bool ownLink; // else XDG_STATE_HOME names root's link
        std::string own;
    };
    const Case cases[] = {
        {"root's link", false, links + "/state/zorv/client"},
        {"the player's own link in their home", true, home + "/.local/state/zorv/client"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t child = startAsOtherUser([&] {
            if (c.ownLink) {
                ::unsetenv("XDG_STATE_HOME");
                ::mkdir((home + "/elsewhere").c_str(), 0700);
                ::mkdir((home + "/.local").c_str(), 0700);
                if (::symlink("../elsewhere", (home + "/.local/state").c_str()) != 0)
                    return 2;
            } else {
                ::setenv("XDG_STATE_HOME", (links + "/state").c_str(), 1);
            }
            ::setenv("HOME", home.c_str(), 1);
            if (::chdir(work.c_str()) != 0)
                return 3;
            for (int start = 0; start < 2; ++start) {
                std::string line = chooseRuntimeFolder();
                if (webState.runtimeFolder != c.own || line.find("Using " + c.own + " instead.") == std::string::npos)
                    return 10 + start;
                std::string error;
                if (start == 0 && !writeFileAtomically(runtimeFile("kept.txt"), "first start", 0600, error))
                    return 4;
                std::string kept;
                if (start == 1 && (!readRegularFile(runtimeFile("kept.txt"), 64, kept, error) || kept != "first start"))
                    return 5;
            }
            return 0;
        });
        EXPECT_EQ(waitForOtherUser(child), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(home + "/state/zorv/client/kept.txt"));
    EXPECT_TRUE(std::filesystem::exists(home + "/elsewhere/zorv/client/kept.txt"));
}

// The scheme is registered only for an install at its own path. A client
// started from where an update put an install aside (the attempt's folder,
// the install unpacked or kept in it, one parked there by a swap) would
// point every link into a folder that a later start's recovery removes.
TEST(RuntimeEnvironment, OnlyAnInstallAtItsOwnPathIsRegistered)
{
    struct Case {
        const char* folder; // holds the executable
        bool registered;
    };
    const Case cases[] = {
        {".zorv.update-Ab3dE9/install", false},
        {".zorv.update-Ab3dE9/install.swap", false},
        {".zorv.update-Ab3dE9", false},
        {".my games.update-000000/install", false},
        {"zorv", true},
        {"zorv.update-Ab3dE9", true},
        {".zorv.update-Ab3dE", true},
        {"updates/.update-Ab3dE9x/install", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        ScopedVariable dataHome("XDG_DATA_HOME", dir.file("data").c_str());
        ScopedVariable noDesktop("ZORV_NO_DESKTOP", "1");
        ScopedWorkingDirectory stay(dir.path());
        std::string folder = dir.file(c.folder);
        std::filesystem::create_directories(folder + "/shaders");
        writeWholeFile(folder + "/shaders/vertex.glsl", "shader");
        writeWholeFile(folder + "/zorv-client", "client");
        ::testing::internal::CaptureStdout();
        prepareRuntimeEnvironmentFor(folder + "/zorv-client");
        std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(webState.installed);
        EXPECT_EQ(std::filesystem::exists(dir.file("data/applications/zorv-client.desktop")), c.registered);
        const std::string refusal = "Not registering the zorv scheme for " + folder + "/zorv-client: it lies in an update's";
        EXPECT_EQ(log.find(refusal), c.registered ? std::string::npos : 0u)
            << log;
        // Nor does an install put aside keep files there.
        EXPECT_EQ(std::filesystem::exists(folder + "/runtime"), c.registered);
        EXPECT_EQ(webState.installAside, c.registered ? "" : folder);
        resetWebState();
    }
}
