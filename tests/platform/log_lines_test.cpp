#include "platform/log_lines.h"

#include "platform/write_signals.h"

#include "support/temp_dir.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child whose stdout and stderr are a pipe, and returns what
// reached the pipe.
template <typename Body>
std::string capturedFromChild(Body body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        out.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
}

// Runs `body` in a child process that ends with the code `body` returns;
// the child's wait status. For what changes a process's own standard
// streams, which the test process must keep.
template <typename Body>
int statusOfChild(Body body)
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// How many pipes (the terminal stands for one in the tests) a program
// exec'd now would find open beside its three streams.
int pipesLeftOpenAcrossExec()
{
    int count = 0;
    for (int fd = 3; fd < 1024; ++fd) {
        struct stat status {};
        int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC) && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode))
            ++count;
    }
    return count;
}

}

TEST(LogRedirect, BothStreamsGoToTheirFilesRewrittenEachTime)
{
    TempDir dir;
    writeWholeFile(dir.file("out.txt"), "old contents that must go\n");
    std::string leaked = capturedFromChild([&] {
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
        std::fputs("progress\n", stdout);
        std::fputs("ERROR: broken\n", stderr);
        ::_exit(0); // unbuffered: nothing may depend on a flush at exit
    });
    EXPECT_EQ(leaked, "");
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "progress\n");
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "ERROR: broken\n");
}

TEST(LogRedirect, UnopenableFileKeepsTheOriginalStream)
{
    TempDir dir;
    std::string leaked = capturedFromChild([&] {
        std::string message;
        bool ok = redirectLogs(dir.file("missing-folder/out.txt"), dir.file("err.txt"), message);
        std::fputs(ok ? "unexpected success\n" : "still on the original stdout\n", stdout);
    });
    EXPECT_EQ(leaked, "still on the original stdout\n");
}

// A log folder someone else could write to may hold links in place of the
// logs; whatever they name keeps its bytes.
TEST(LogRedirect, PlantedLinksLeaveTheirTargetsAlone)
{
    TempDir dir;
    const std::string precious = "export PATH=/usr/bin\n";
    struct Plant {
        const char* kind;
        int (*make)(const char* target, const char* link);
    };
    const Plant plants[] = {{"symbolic link", ::symlink}, {"hard link", ::link}};
    for (const Plant& plant : plants) {
        for (LogStart start : {LogStart::Rewrite, LogStart::Append}) {
            writeWholeFile(dir.file("target"), precious);
            ::unlink(dir.file("out.txt").c_str());
            ASSERT_EQ(plant.make(dir.file("target").c_str(), dir.file("out.txt").c_str()), 0);
            std::string leaked = capturedFromChild([&] {
                std::string message;
                bool ok = redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message, start);
                std::fputs(ok ? "redirected\n" : "kept\n", stdout);
            });
            EXPECT_EQ(leaked, "kept\n") << plant.kind;
            EXPECT_EQ(readWholeFile(dir.file("target")), precious) << plant.kind;
        }
    }
    // A dangling link would otherwise create the file it names.
    ::unlink(dir.file("out.txt").c_str());
    ASSERT_EQ(::symlink(dir.file("created").c_str(), dir.file("out.txt").c_str()), 0);
    capturedFromChild([&] {
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
    });
    EXPECT_FALSE(std::filesystem::exists(dir.file("created")));
}

TEST(LogRedirect, AppendingKeepsTheEarlierRunsLines)
{
    TempDir dir;
    writeWholeFile(dir.file("out.txt"), "Updating ZORV from 1 to 2\n");
    capturedFromChild([&] {
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message, LogStart::Append);
        std::fputs("Starting Client...\n", stdout);
    });
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "Updating ZORV from 1 to 2\nStarting Client...\n");
}

// A line that ends the client reaches the terminal it was started from as
// well as the error log; other lines stay in the logs, and the programs it
// starts don't inherit the terminal's copy.
TEST(FatalLine, ReachesTheStreamFromBeforeTheRedirectionToo)
{
    TempDir dir;
    const char* kReason = "ERROR: stopped: \x1b]0;title\x07 broken\xc2\x9b" "2J caf\xc3\xa9\xc2\xa0\xc2\x85\nmore "
                          "\xe2\x80\xaegnp.exe \xff";
    const std::string tail(100000, 'x');
    std::string leaked = capturedFromChild([&] {
        int inheritedBefore = pipesLeftOpenAcrossExec();
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
        logLine("progress");
        logErrorLine("ERROR: not fatal");
        // A reason with a terminal's escape sequence, its one-character
        // form (U+009B, which terminals take as ESC [), letters of other
        // languages, a second line, a mark that turns the text's direction,
        // a byte that is no UTF-8, and no end for a terminal to show.
        logFatalLine(kReason, tail);
        // Whatever the client starts has only its own streams.
        logLine("pipes added across exec: ", pipesLeftOpenAcrossExec() - inheritedBefore);
        ::_exit(0);
    });
    const std::string fatal = "ERROR: stopped: ?]0;title? broken?2J caf\xc3\xa9\xc2\xa0??more ?gnp.exe \xef\xbf\xbd"
        + tail.substr(0, 1000 - std::strlen(kReason)) + "...\n";
    EXPECT_EQ(leaked, fatal);
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "ERROR: not fatal\n" + fatal);
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "progress\npipes added across exec: 0\n");
}

// A client an update started inherits its predecessor's logs as its streams
// and appends to the same files: the line is written there once.
TEST(FatalLine, OnceWhenTheStartingStreamIsTheErrorLog)
{
    TempDir dir;
    writeWholeFile(dir.file("err.txt"), "earlier\n");
    statusOfChild([&] {
        int log = ::open(dir.file("err.txt").c_str(), O_WRONLY | O_APPEND);
        ::dup2(log, STDERR_FILENO);
        ::close(log);
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message, LogStart::Append);
        logFatalLine("ERROR: stopped");
        return 0;
    });
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "earlier\nERROR: stopped\n");
}

// A terminal or pipe whose reader has gone must not turn the fatal error
// into a death by SIGPIPE: the client, which holds that signal as main
// does, still ends with its own code.
TEST(FatalLine, AGoneReaderDoesNotKillTheProcess)
{
    TempDir dir;
    int status = statusOfChild([&] {
        holdWriteSignals();
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return 1;
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
        logFatalLine("ERROR: stopped");
        return 7;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "ERROR: stopped\n");
}

// A full pipe to a program that reads nothing takes no more: the fatal line
// gives up on it after a while, so the client still ends, and the line is in
// the error log all the same.
TEST(FatalLine, AStreamThatTakesNothingDoesNotHoldTheProcess)
{
    TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Full to the brim, and blocking again as its starter left it.
        int flags = ::fcntl(pipeEnds[1], F_GETFL);
        ::fcntl(pipeEnds[1], F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (::write(pipeEnds[1], block.data(), block.size()) > 0) {
        }
        while (::write(pipeEnds[1], "x", 1) > 0) {
        }
        ::fcntl(pipeEnds[1], F_SETFL, flags);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[1]);
        std::string message;
        redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
        logFatalLine("ERROR: stopped");
        ::_exit(7);
    }
    ::close(pipeEnds[1]);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 300 && !ended; ++waited) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            ::usleep(100 * 1000);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeEnds[0]);
    ASSERT_TRUE(ended) << "the fatal line waited 30 s on a stream nobody reads";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "ERROR: stopped\n");
}

// In a child: closes the three streams, keeps them open as the client's
// start does, opens a file and logs (an error line too, when given). 0 when
// that file kept its number and took its own write.
int logWithTheStreamsClosed(const TempDir& dir, const char* errorLine = nullptr)
{
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    keepStandardStreamsOpen();
    // Stands for the files opened before the logs: the runtime folder, the
    // single-instance lock.
    int other = ::open(dir.file("other.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string message;
    redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
    logLine("progress");
    if (errorLine)
        logErrorLine(errorLine);
    logFatalLine("ERROR: stopped");
    bool written = ::write(other, "mine", 4) == 4;
    return other > STDERR_FILENO && written ? 0 : 3;
}

// Started with its standard streams closed (by a launcher, or `2>&-`), a
// process hands their numbers to the files it opens next: the logs' lines
// must land in the logs, not in another file of the client's, and the
// redirection must leave that file open.
TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDeviceFirst)
{
    TempDir dir;
    int status = statusOfChild([&] {
        return logWithTheStreamsClosed(dir, "ERROR: not fatal");
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "progress\n");
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "ERROR: not fatal\nERROR: stopped\n");
    EXPECT_EQ(readWholeFile(dir.file("other.txt")), "mine");
}

// A sandbox may have no /dev/null at all. The closed streams still get
// descriptors of their own (ones that take nothing), so the files opened
// next don't take their numbers.
TEST(StandardStreams, ClosedOnesAreHeldWithoutANullDeviceToo)
{
    TempDir dir;
    pid_t pid = ::fork();
    if (pid == 0) {
        // A /dev of its own, empty, seen by this child only.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/dev", "tmpfs", 0, nullptr) != 0)
            ::_exit(42);
        ::_exit(logWithTheStreamsClosed(dir));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 42)
        GTEST_SKIP() << "making a /dev without a null device takes a mount namespace, which this user can't make";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "progress\n");
    EXPECT_EQ(readWholeFile(dir.file("err.txt")), "ERROR: stopped\n");
    EXPECT_EQ(readWholeFile(dir.file("other.txt")), "mine");
}
