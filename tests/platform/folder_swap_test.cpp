#include "platform/folder_swap.h"

#include "support/mount_namespace.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

#include <iostream>

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Without a one-step exchange, two folders are swapped by three renames only
// where nobody else can create an entry beside either of them: between the
// renames each name is free for a moment. Elsewhere nothing is renamed at
// all, and the reason says why.
TEST(FolderSwap, ThreeRenamesOnlyWhereNobodyElseCanTakeAName)
{
    struct Case {
        const char* name;
        mode_t sharedMode; // of the folder holding `second`
        const char* refusal; // "" when swapped
    };
    const Case cases[] = {
        {"a private folder", 0755, ""},
        {"a sticky folder anyone can write", 01777, "can be written by other users."},
        {"a folder its group can write", 0775, "can be written by other users."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.file("private/first"));
        std::filesystem::create_directories(dir.file("shared/second"));
        writeWholeFile(dir.file("private/first/which"), "first");
        writeWholeFile(dir.file("shared/second/which"), "second");
        ASSERT_EQ(::chmod(dir.file("shared").c_str(), c.sharedMode), 0);
        int renames = 0;
        FolderSwapProbe probe;
        probe.withoutExchange = true;
        probe.beforeRename = [&](int) { return ++renames > 0; };
        std::string error, reason;
        bool swapped = exchangeFolders(dir.file("private/first"), dir.file("shared/second"), error, &probe);
        EXPECT_EQ(threeRenamesAreSafe(dir.file("private/first"), dir.file("shared/second"), reason), swapped);
        if (std::string(c.refusal).empty()) {
            EXPECT_TRUE(swapped) << error;
            EXPECT_EQ(readWholeFile(dir.file("shared/second/which")), "first");
        } else {
            EXPECT_FALSE(swapped);
            EXPECT_NE(error.find(dir.file("shared") + " " + c.refusal), std::string::npos) << error;
            EXPECT_EQ(renames, 0);
            EXPECT_EQ(readWholeFile(dir.file("shared/second/which")), "second");
            EXPECT_EQ(readWholeFile(dir.file("private/first/which")), "first");
        }
        // Where the file system can exchange in one step, nothing is at risk.
        std::string ignored;
        EXPECT_EQ(canSwapFolder(dir.file("shared/second"), dir.file("private"), ignored), SwapCheck::Works);
        EXPECT_EQ(canSwapFolder(dir.file("shared/second"), dir.file("private"), ignored, &probe),
                  swapped ? SwapCheck::Works : SwapCheck::NotHere);
        EXPECT_FALSE(std::filesystem::exists(dir.file("private/swap-probe-1")));
        ::chmod(dir.file("shared").c_str(), 0700);
    }
}

// Before anything is downloaded, the rename a swap will make of an install
// (or its runtime folder) is tried where it will be made: a mount point or
// another user's folder in a sticky one can't be moved there for as long as
// it lies there; a look that fails itself (its folder can't be made) says
// nothing either way. The trial leaves everything as it was and nothing at
// the target.
TEST(FolderSwap, TheRenameASwapMakesIsTriedWithoutMovingAnything)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("attempt"));
    std::filesystem::create_directories(dir.file("plain"));
    writeWholeFile(dir.file("plain/kept"), "kept");
    std::filesystem::create_directory_symlink("plain", dir.file("link"));
    struct Case {
        const char* path;
        const char* target;
        SwapCheck found;
        const char* reason;
    };
    const Case cases[] = {
        {"plain", "attempt/install", SwapCheck::Works, ""},
        {"link", "attempt/install", SwapCheck::Works, ""},
        {"missing", "attempt/install", SwapCheck::Unknown, "Could not look at "},
        {"plain", "nowhere/install", SwapCheck::Unknown, "Could not make "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " to " + c.target);
        std::string reason;
        EXPECT_EQ(canRenameTo(dir.file(c.path), dir.file(c.target), reason), c.found);
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_FALSE(std::filesystem::exists(dir.file(c.target)));
        EXPECT_EQ(readWholeFile(dir.file("plain/kept")), "kept");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));

    // A mount point can't be renamed, whether of another file system or of
    // the same one (a bind mount).
    std::filesystem::create_directories(dir.file("mounted"));
    int mounts = inOwnMountNamespace([&] {
        std::string why;
        if (!mountTmpfsAt(dir.file("mounted")) || !bindOntoItself(dir.file("plain")))
            return kNoMountNamespace;
        bool refused = canRenameTo(dir.file("mounted"), dir.file("attempt/install"), why) == SwapCheck::NotHere
            && why.find("Device or resource busy") != std::string::npos
            && canRenameTo(dir.file("plain"), dir.file("attempt/install"), why) == SwapCheck::NotHere
            && !std::filesystem::exists(dir.file("attempt/install"));
        return refused ? 0 : 1;
    });
    if (mounts == kNoMountNamespace)
        std::cout << "mount points skipped: making them takes root\n";
    else
        EXPECT_EQ(mounts, 0);

    // Another user's folder in a sticky one may be written by anyone, but
    // only its owner moves it.
    if (!otherUserUnavailable().empty()) {
        std::cout << "another user's folder skipped: " << otherUserUnavailable() << "\n";
        return;
    }
    std::filesystem::create_directories(dir.file("shared/install"));
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(dir.file("shared/install").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directories(dir.file("shared/theirs"));
    ASSERT_EQ(::chown(dir.file("shared/theirs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir.file("shared/theirs").c_str(), 0700), 0);
    int byNobody = waitForOtherUser(startAsOtherUser([&] {
        std::string why;
        bool refused
            = canRenameTo(dir.file("shared/install"), dir.file("shared/theirs/install"), why) == SwapCheck::NotHere
            && why.find("Operation not permitted") != std::string::npos;
        return refused ? 0 : 1;
    }));
    EXPECT_EQ(byNobody, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("shared/install")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("shared/theirs/install")));
}
