#include "platform/write_signals.h"

#include "platform/client_handover.h"
#include "platform/launch_program.h"
#include "platform/log_lines.h"

#include "support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs `body` in a child, as main runs: write signals held first. Its wait
// status.
template <typename Body>
int statusOfHoldingChild(Body body)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        holdWriteSignals();
        ::_exit(body());
    }
    // A stopped child is ended: the test never waits on it for ever.
    int status = 0;
    ::waitpid(pid, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return status;
}

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "stopped";
}

}

// Standard output and error on a pipe whose reader is gone, and no folder
// for the logs: the lines held since the start, a warning, the fatal line
// and its copy for the terminal all meet the gone reader, and SIGPIPE and
// SIGTTOU come from outside as well. The process still ends with its own
// code.
TEST(WriteSignals, NeitherAGoneReaderNorTheSignalsFromOutsideEndTheProcess)
{
    TempDir dir;
    int status = statusOfHoldingChild([&] {
        int ends[2];
        if (::pipe(ends) != 0)
            return 1;
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        holdEarlyLogLines();
        logLine("held until the logs open");
        std::string message;
        if (redirectLogs(dir.file("missing/out.txt"), dir.file("missing/err.txt"), message))
            return 2;
        logErrorLine("WARNING: ", message);
        logFatalLine("ERROR: stopped");
        ::kill(::getpid(), SIGPIPE);
        ::kill(::getpid(), SIGTTOU);
        return 7;
    });
    EXPECT_EQ(describe(status), "exit 7");
}

// Started under a file size limit (`ulimit -f`) its logs grow past: the
// lines past it are lost, and the process ends with its own code.
TEST(WriteSignals, ALogPastTheFileSizeLimitDoesNotEndTheProcess)
{
    TempDir dir;
    int status = statusOfHoldingChild([&] {
        rlimit limit {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 1;
        std::string message;
        if (!redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message))
            return 2;
        logLine(std::string(8192, 'x'));
        logFatalLine("ERROR: ", std::string(8192, 'x'));
        return 7;
    });
    EXPECT_EQ(describe(status), "exit 7");
}

// A background job of a terminal set with `stty tostop` that writes there
// gets SIGTTOU, which stops its whole process group until someone brings
// it to the foreground: nobody does for a client started with `&`. The
// fatal line reaches that terminal and the process ends.
TEST(WriteSignals, TheFatalLineReachesATerminalThatHoldsBackgroundWrites)
{
    TempDir dir;
    int terminal = -1, side = -1;
    ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    pid_t leader = ::fork();
    if (leader == 0) {
        // A session whose terminal is the pty, like a shell's, with a
        // background job in it.
        ::close(terminal);
        if (::setsid() < 0 || ::ioctl(side, TIOCSCTTY, 0) != 0)
            ::_exit(90);
        termios settings {};
        ::tcgetattr(side, &settings);
        settings.c_lflag |= TOSTOP;
        ::tcsetattr(side, TCSANOW, &settings);
        pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            holdWriteSignals();
            ::dup2(side, STDERR_FILENO);
            std::string message;
            redirectLogs(dir.file("out.txt"), dir.file("err.txt"), message);
            logFatalLine("ERROR: stopped");
            ::_exit(7);
        }
        ::setpgid(job, job);
        int status = 0;
        ::waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            ::kill(job, SIGKILL);
            ::waitpid(job, &status, 0);
            ::_exit(91);
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 92);
    }
    ::close(side);
    std::string shown;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd readable {terminal, POLLIN, 0};
        if (::poll(&readable, 1, 50) > 0) {
            char bytes[256];
            ssize_t got = ::read(terminal, bytes, sizeof(bytes));
            if (got > 0)
                shown.append(bytes, static_cast<size_t>(got));
        }
        ended = ::waitpid(leader, &status, WNOHANG) == leader;
    }
    if (!ended) {
        ::kill(leader, SIGKILL);
        ::waitpid(leader, &status, 0);
    }
    ::close(terminal);
    EXPECT_EQ(describe(status), "exit 7") << "91: the job was stopped";
    EXPECT_NE(shown.find("ERROR: stopped"), std::string::npos) << shown;
}

// What the process holds is its own: a program it starts, by either way,
// gets the mask the process was started with, so that program's own writes
// to a gone reader end it as they would anywhere else.
TEST(WriteSignals, StartedProgramsGetTheMaskTheProcessStartedWith)
{
    TempDir dir;
    for (bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "a client handed over to" : "a program");
        const std::string shown = dir.file(handedOver ? "client.txt" : "program.txt");
        int status = statusOfHoldingChild([&] {
            pid_t pid = -1;
            HandedOverClient client;
            std::string error;
            if (handedOver ? !startClientWithHandover("/bin/sleep", {"30"}, {}, client, error)
                           : !startProgram({"/bin/sleep", "30"}, pid))
                return 1;
            if (handedOver)
                pid = client.pid;
            // Once it runs sleep (a shell would set its own mask), its mask.
            const std::string proc = "/proc/" + std::to_string(pid);
            for (int tries = 0; tries < 500 && readWholeFile(proc + "/comm") != "sleep\n"; ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            writeWholeFile(shown, readWholeFile(proc + "/status"));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return 0;
        });
        ASSERT_EQ(describe(status), "exit 0");
        std::string text = readWholeFile(shown);
        size_t line = text.find("SigBlk:");
        ASSERT_NE(line, std::string::npos) << text;
        unsigned long long blocked = std::stoull(text.substr(line + 7), nullptr, 16);
        for (int signal : kWriteSignals)
            EXPECT_EQ(blocked & (1ULL << (signal - 1)), 0u) << signal;
    }
}
