#include "platform/private_files.h"

#include "support/planted_files.h"
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct ReadOutcome {
    bool read = false;
    std::string bytes;
    std::string error;
};

// readRegularFile on another thread, so a read that hangs fails the test
// (its FIFO released afterwards) instead of holding it.
ReadOutcome readWithin(const FileInFolder& file, size_t cap, const std::string& fifoPath)
{
    auto reading = std::async(std::launch::async, [file, cap] {
        ReadOutcome outcome;
        outcome.read = readRegularFile(file, cap, outcome.bytes, outcome.error);
        return outcome;
    });
    if (reading.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << file.shown << " held the read";
        releasePlantedFifos(fifoPath);
    }
    return reading.get();
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

}

// Whatever stands where a file is read, the read ends at once: refused with
// a sentence naming the file, the good text behind a link or past the cap
// never read.
TEST(ReadRegularFile, PlantedFilesAreRefusedAtOnceAndUnread)
{
    TempDir dir;
    const std::string good = "en\n";
    for (const PlantedKind& planted : plantedKinds()) {
        SCOPED_TRACE(planted.name);
        std::string path = dir.file(std::string("file-") + std::to_string(int(planted.kind)));
        plant(planted.kind, path, good);
        ReadOutcome byPath = readWithin(path, 4096, path);
        EXPECT_FALSE(byPath.read);
        EXPECT_EQ(byPath.bytes, "");
        EXPECT_EQ(byPath.error.rfind("Not reading " + path + ": ", 0), 0u) << byPath.error;
        releasePlantedFifos(path);
    }
}

TEST(ReadRegularFile, ReadsUpToItsCapThroughAHeldFolder)
{
    TempDir dir;
    std::string reason;
    OwnedDescriptor folder = openKeptFolder(dir.path(), 0, reason);
    ASSERT_TRUE(folder.valid()) << reason;
    writeWholeFile(dir.file("fits"), "12345678");
    writeWholeFile(dir.file("over"), "123456789");

    struct Case {
        const char* name;
        bool read;
        const char* bytes;
        const char* error;
    };
    const Case cases[] = {
        {"fits", true, "12345678", ""},
        {"over", false, "", "Not reading shown/over: it is larger than 8 bytes."},
        {"missing", false, "", ""},
    };
    for (const Case& c : cases) {
        ReadOutcome outcome = readWithin(FileInFolder(folder, c.name, std::string("shown/") + c.name), 8, "");
        EXPECT_EQ(outcome.read, c.read) << c.name;
        EXPECT_EQ(outcome.bytes, c.bytes) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
    }
}

namespace {

// l0 -> l1 -> ... -> l<count-1> -> real, a private folder.
void linkChain(const TempDir& d, int count)
{
    ::mkdir(d.file("real").c_str(), 0700);
    for (int i = 0; i < count; ++i) {
        std::string target = i + 1 < count ? "l" + std::to_string(i + 1) : std::string("real");
        (void)!::symlink(target.c_str(), d.file("l" + std::to_string(i)).c_str());
    }
}

}

// Each step of the folder's path is checked as it is opened; a step only
// the user and root can change passes, and so does a sticky one above the
// folder (as /tmp is), but never as the folder itself. A link is followed
// from a folder only the user and root can change, a few at most.
TEST(OpenKeptFolder, EveryStepIsChecked)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> arrange;
        const char* path;    // under the test's folder
        const char* refusal; // "" when kept
        bool needsRoot = false;
    };
    // mkdir's mode passes through the umask; chmod sets it whole.
    auto folderWithMode = [](const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), 0700);
        ::chmod(path.c_str(), mode);
    };
    const Case cases[] = {
        {"missing steps are made private", [](const TempDir&) {}, "a/b/c", ""},
        {"a step anyone can write", [&](const TempDir& d) { folderWithMode(d.file("a"), 0777); }, "a/b",
         "a can be written by other users."},
        {"a sticky step anyone can write", [&](const TempDir& d) { folderWithMode(d.file("a"), 01777); }, "a/b", ""},
        {"the folder itself sticky and open to all", [&](const TempDir& d) { folderWithMode(d.file("a"), 01777); },
         "a", "a can be written by other users."},
        // A link is followed when only the user or root can have put it
        // where it is; where it leads is checked step by step in turn.
        {"the user's own link in their own folder",
         [](const TempDir& d) {
             ::mkdir(d.file("real").c_str(), 0700);
             (void)!::symlink(d.file("real").c_str(), d.file("a").c_str());
         },
         "a/b", ""},
        {"a relative link that climbs up",
         [](const TempDir& d) {
             ::mkdir(d.file("sub").c_str(), 0700);
             ::mkdir(d.file("real").c_str(), 0700);
             (void)!::symlink("../real/./", d.file("sub/a").c_str());
         },
         "sub/a/b", ""},
        {"a link as the folder itself",
         [](const TempDir& d) {
             ::mkdir(d.file("real").c_str(), 0700);
             (void)!::symlink("real", d.file("a").c_str());
         },
         "a/.", ""},
        {"a chain of as many links as are followed", [](const TempDir& d) { linkChain(d, 8); }, "l0/b", ""},
        {"a link in a sticky folder anyone can write",
         [&](const TempDir& d) {
             folderWithMode(d.file("open"), 01777);
             ::mkdir(d.file("real").c_str(), 0700);
             (void)!::symlink(d.file("real").c_str(), d.file("open/a").c_str());
         },
         "open/a/b", "open/a is a symbolic link in a folder that can be written by other users."},
        {"a link leading through a step anyone can write",
         [&](const TempDir& d) {
             folderWithMode(d.file("open"), 0777);
             (void)!::symlink(d.file("open/real").c_str(), d.file("a").c_str());
         },
         "a/b", "/open can be written by other users."},
        {"a link to a file",
         [](const TempDir& d) {
             writeWholeFile(d.file("file"), "x");
             (void)!::symlink("file", d.file("a").c_str());
         },
         "a/b", "file is not a folder."},
        {"a link loop",
         [](const TempDir& d) {
             (void)!::symlink("b", d.file("a").c_str());
             (void)!::symlink("a", d.file("b").c_str());
         },
         "a/c", "leads through more than 8 symbolic links"},
        {"a chain one link too long", [](const TempDir& d) { linkChain(d, 9); }, "l0/b",
         "leads through more than 8 symbolic links"},
        {"another user's link",
         [](const TempDir& d) {
             ::mkdir(d.file("real").c_str(), 0700);
             (void)!::symlink(d.file("real").c_str(), d.file("a").c_str());
             (void)!::lchown(d.file("a").c_str(), 65534, 65534);
         },
         "a/b", "a is a symbolic link that belongs to another user.", true},
        {"a step that is a file", [](const TempDir& d) { writeWholeFile(d.file("a"), "x"); }, "a/b",
         "a is not a folder."},
        {"a step climbing out", [&](const TempDir& d) { folderWithMode(d.file("a"), 0700); }, "a/../b",
         "climbs out"},
        {"another user's step",
         [&](const TempDir& d) {
             folderWithMode(d.file("a"), 0755);
             (void)!::chown(d.file("a").c_str(), 65534, 65534);
         },
         "a/b", "a belongs to another user.", true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "Skipping \"" << c.name << "\": only root can give a folder away.\n";
            continue;
        }
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.arrange(dir);
        std::string reason;
        OwnedDescriptor folder = openKeptFolder(dir.file(c.path), 0700, reason);
        if (std::string(c.refusal).empty()) {
            ASSERT_TRUE(folder.valid()) << reason;
            EXPECT_EQ(modeOf(dir.file(c.path)), 0700u);
            struct stat held {}, named {};
            ASSERT_EQ(::fstat(folder, &held), 0);
            ASSERT_EQ(::stat(dir.file(c.path).c_str(), &named), 0);
            EXPECT_EQ(held.st_ino, named.st_ino);
        } else {
            EXPECT_FALSE(folder.valid());
            EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
        }
    }

    // Without leave to create, a missing step is a refusal.
    TempDir dir;
    std::string reason;
    EXPECT_FALSE(openKeptFolder(dir.file("absent"), 0, reason).valid());
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent")));
}

// Once held, the folder is the one every file goes to and comes from, even
// after its path has been swapped for a folder holding someone else's files.
TEST(OpenKeptFolder, HeldFolderStaysTheOneUsedAfterItsPathIsSwapped)
{
    TempDir dir;
    std::string reason;
    OwnedDescriptor folder = openKeptFolder(dir.file("state/zorv/client"), 0700, reason);
    ASSERT_TRUE(folder.valid()) << reason;
    writeWholeFile(dir.file("state/zorv/client/token"), "mine");

    std::filesystem::rename(dir.file("state/zorv"), dir.file("state/moved"));
    std::filesystem::create_directories(dir.file("state/zorv/client"));
    writeWholeFile(dir.file("state/zorv/client/token"), "theirs");

    std::string bytes, error;
    ASSERT_TRUE(readRegularFile(FileInFolder(folder, "token", "token"), 64, bytes, error)) << error;
    EXPECT_EQ(bytes, "mine");
    ASSERT_TRUE(writeFileAtomically(FileInFolder(folder, "avatar", "avatar"), "saved", 0644, error)) << error;
    int log = openOwnFileForWriting(FileInFolder(folder, "log", "log"), O_WRONLY | O_APPEND, 0644, error);
    ASSERT_GE(log, 0) << error;
    ::close(log);
    EXPECT_EQ(readWholeFile(dir.file("state/moved/client/avatar")), "saved");
    EXPECT_TRUE(std::filesystem::exists(dir.file("state/moved/client/log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("state/zorv/client/avatar")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("state/zorv/client/log")));
    // No temporary file is left beside the one written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("state/moved/client")),
                            std::filesystem::directory_iterator()),
              3);
}

// What start-up made and never used goes; a folder holding a byte stays,
// and a link in the tree is neither followed nor removed.
TEST(RemoveEmptyFolders, TakesOnlyEmptyFoldersOfTheTreeItself)
{
    TempDir dir;
    const std::string tree = dir.file("runtime");
    fs::create_directories(tree + "/client/deeper");
    fs::create_directories(tree + "/kept");
    writeWholeFile(tree + "/kept/data", "x");
    fs::create_directories(dir.file("elsewhere/empty"));
    fs::create_directory_symlink(dir.file("elsewhere"), tree + "/link");
    removeEmptyFolders(tree);
    EXPECT_FALSE(fs::exists(tree + "/client"));
    EXPECT_EQ(readWholeFile(tree + "/kept/data"), "x");
    EXPECT_TRUE(fs::is_symlink(tree + "/link"));
    EXPECT_TRUE(fs::exists(dir.file("elsewhere/empty")));
    removeEmptyFolders(tree + "/link");
    EXPECT_TRUE(fs::exists(dir.file("elsewhere/empty")));
}

// Another user who can write in the tree (a runtime/ open to others) swaps
// a folder in it for a link to one of the user's own folders, again and
// again, while the tree is walked: nothing outside the tree goes.
TEST(RemoveEmptyFolders, AFolderSwappedForALinkWhileWalkedLeadsNowhere)
{
    TempDir dir;
    const std::string tree = dir.file("runtime");
    fs::create_directories(tree + "/a");
    writeWholeFile(tree + "/a/data", "x"); // keeps the swapped folder itself
    fs::create_directory_symlink(dir.file("victim"), tree + "/b");
    const std::string victim = dir.file("victim/empty");
    fs::create_directories(victim);
    std::atomic<bool> walking {true};
    std::thread swapper([&] {
        const std::string a = tree + "/a", b = tree + "/b";
        while (walking.load())
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int removed = 0;
    for (int walk = 0; walk < 20000; ++walk) {
        removeEmptyFolders(tree);
        if (!fs::exists(victim)) {
            ++removed;
            fs::create_directories(victim);
        }
    }
    walking = false;
    swapper.join();
    EXPECT_EQ(removed, 0);
}
