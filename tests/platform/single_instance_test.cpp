#include "platform/single_instance.h"

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The lock file takes our pid; a link planted under its name must not pass
// that write on to the file it names.
TEST(SingleInstance, PlantedLinksInPlaceOfTheLockLeaveTheirTargetsAlone)
{
    TempDir dir;
    const std::string precious = "alias ls='ls --color'\n";
    const std::pair<const char*, int (*)(const char*, const char*)> plants[] = {
        {"symbolic link", ::symlink}, {"hard link", ::link}};
    for (const auto& [kind, make] : plants) {
        writeWholeFile(dir.file("target"), precious);
        std::string lock = dir.file(std::string("lock-") + (make == ::link ? "hard" : "soft"));
        ASSERT_EQ(make(dir.file("target").c_str(), lock.c_str()), 0);
        EXPECT_FALSE(enforceSingleInstance(lock, std::chrono::milliseconds(0))) << kind;
        EXPECT_EQ(readWholeFile(dir.file("target")), precious) << kind;
    }

    std::string own = dir.file("own.lock");
    EXPECT_TRUE(enforceSingleInstance(own, std::chrono::milliseconds(0)));
    EXPECT_EQ(readWholeFile(own), std::to_string(::getpid()) + "\n");
}

// Clients of two installs share the user's runtime folder but not a lock;
// two paths to one install's runtime folder name the same lock, and so does
// that folder while it is away, a link among its steps too.
TEST(SingleInstance, EachInstallHasItsOwnLockInTheUsersRuntimeFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("xdg"));
    ::chmod(dir.file("xdg").c_str(), 0700);
    ScopedVariable runtimeDir("XDG_RUNTIME_DIR", dir.file("xdg").c_str());
    std::filesystem::create_directories(dir.file("a/runtime/client"));
    std::filesystem::create_directories(dir.file("b/runtime/client"));
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("a-link").c_str()), 0);

    std::string a = singleInstanceLockPath(dir.file("a/runtime/client")).shown;
    std::string b = singleInstanceLockPath(dir.file("b/runtime/client")).shown;
    EXPECT_EQ(a.rfind(dir.file("xdg/zorv-client-"), 0), 0u) << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(singleInstanceLockPath(dir.file("a-link/runtime/client")).shown, a);
    EXPECT_EQ(singleInstanceLockPath(dir.file("a/runtime/client")).shown, a);

    // A runtime folder away in an update's folder names the lock it will
    // name once it is back, by any path to its install.
    std::filesystem::create_directories(dir.file("c"));
    ASSERT_EQ(::symlink(dir.file("c").c_str(), dir.file("c-link").c_str()), 0);
    std::string away = singleInstanceLockPathWhileAway(dir.file("c-link/runtime/client"), dir.file("elsewhere")).shown;
    std::filesystem::create_directories(dir.file("c/runtime/client"));
    EXPECT_EQ(singleInstanceLockPath(dir.file("c/runtime/client")).shown, away);

    // So does a runtime/ that is a link, which moves away as it is: the
    // link is read where it lies now, its target taken as from the install.
    for (const std::string& target : {dir.file("data"), std::string("../data")}) {
        SCOPED_TRACE(target);
        std::filesystem::remove_all(dir.file("d"));
        std::filesystem::remove_all(dir.file("update"));
        std::filesystem::create_directories(dir.file("d"));
        std::filesystem::create_directories(dir.file("data/client"));
        std::filesystem::create_directories(dir.file("update"));
        ASSERT_EQ(::symlink(target.c_str(), dir.file("d/runtime").c_str()), 0);
        std::string back = singleInstanceLockPath(dir.file("d/runtime/client")).shown;
        std::filesystem::rename(dir.file("d/runtime"), dir.file("update/runtime"));
        EXPECT_EQ(singleInstanceLockPathWhileAway(dir.file("d/runtime/client"), dir.file("update/runtime/client")).shown,
                  back);
    }
}

// A lock held by a program that is not the client is never asked to close,
// so it is not waited for either. This owner lets go a moment later: a client
// that waited would take the lock, one that goes on at once does not.
TEST(SingleInstance, OwnerThatIsAnotherProgramIsNotWaitedFor)
{
    TempDir dir;
    std::string lock = dir.file("client.lock");
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        // The descriptor, and with it the lock, passes on to the program run;
        // the pid written stays that program's pid.
        int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        std::string pid = std::to_string(::getpid()) + "\n";
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, pid.data(), pid.size()) < 0)
            ::_exit(1);
        ::execl("/bin/sleep", "sleep", "2", static_cast<char*>(nullptr));
        ::_exit(1);
    }
    // The pipe closes when the owner has become the other program (or failed).
    ::close(ready[1]);
    char ignored;
    while (::read(ready[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);

    EXPECT_FALSE(enforceSingleInstance(lock, std::chrono::seconds(10)));
    int status = 0;
    EXPECT_EQ(::waitpid(owner, &status, WNOHANG), 0) << "the owner was ended or never held the lock";
    ::kill(owner, SIGKILL);
    ::waitpid(owner, &status, 0);
}
