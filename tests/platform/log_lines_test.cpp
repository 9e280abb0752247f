#include "platform/log_lines.h"

#include "support/temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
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
