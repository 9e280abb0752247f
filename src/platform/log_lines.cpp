#include "platform/log_lines.h"

#include "platform/owned_descriptor.h"
#include "platform/private_files.h"
#include "platform/terminal_text.h"
#include "platform/whole_transfer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where standard error pointed before redirectLogs, for fatal lines.
OwnedDescriptor& startingErrorStream()
{
    static OwnedDescriptor descriptor;
    return descriptor;
}

bool sameFile(int first, int second)
{
    struct stat a {}, b {};
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Nobody reads what goes there: a copy of it would only take a descriptor.
bool isNullDevice(int fd)
{
    struct stat stream {}, null {};
    return ::fstat(fd, &stream) == 0 && S_ISCHR(stream.st_mode) && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(null.st_mode) && stream.st_rdev == null.st_rdev;
}

// Keeps a copy of standard error's descriptor before it is pointed at
// `logFd`. Closed on exec: the programs the client starts get only their own
// streams.
void keepStartingErrorStream(int logFd)
{
    OwnedDescriptor& kept = startingErrorStream();
    if (kept.valid())
        return;
    OwnedDescriptor copy(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    if (copy.valid() && !sameFile(copy, logFd) && !isNullDevice(copy))
        kept = std::move(copy);
}

// How long a fatal line waits for the stream from before the redirection
// to take it.
constexpr int kFatalLineWaitSeconds = 2;

// True once `fd` can take a write without blocking, false when it still
// can't at `deadline` (CLOCK_MONOTONIC).
bool waitForRoom(int fd, const timespec& deadline)
{
    for (;;) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
        pollfd stream {fd, POLLOUT, 0};
        int ready = ::poll(&stream, 1, static_cast<int>(std::max(left, 0LL)));
        if (ready > 0)
            return true; // an error or a gone reader shows in the write itself
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A pipe to a program that reads nothing (or a terminal that takes no more)
// would hold the client at its end for ever: each piece waits until there
// is room for it, and the rest of the line is given up after
// kFatalLineWaitSeconds (it is in the error log all the same). A piece no
// bigger than PIPE_BUF fits in a pipe that has room at all. A reader that
// went away, or a terminal that holds background writes, ends or stops
// nothing: main holds those signals (platform/write_signals.h).
void writeWithinTime(int fd, const std::string& text)
{
    timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kFatalLineWaitSeconds;
    transferWhole(text.size(), [&](size_t done) -> ssize_t {
        if (!waitForRoom(fd, deadline))
            return 0;
        return ::write(fd, text.data() + done, std::min<size_t>(text.size() - done, PIPE_BUF));
    });
}

// Opening the file first and only then replacing the descriptor keeps the
// original stream intact when the file cannot be opened (freopen would have
// closed it already).
// What the stream holds is written only after the switch, so held lines
// land in the file.
bool redirectStream(FILE* stream, int targetFd, const FileInFolder& file, LogStart start, std::string& message)
{
    std::string error;
    // Always appending: an updating client and the client it started both
    // write the files, and neither may write over the other's lines.
    int flags = O_WRONLY | O_APPEND | (start == LogStart::Rewrite ? O_TRUNC : 0);
    int fd = openOwnFileForWriting(file, flags, 0644, error);
    if (fd < 0) {
        message += error + " ";
        std::fflush(stream);
        return false;
    }
    if (targetFd == STDERR_FILENO)
        keepStartingErrorStream(fd);
    bool ok = ::dup2(fd, targetFd) >= 0;
    if (!ok && targetFd == STDERR_FILENO)
        startingErrorStream().reset();
    if (!ok)
        message += "Could not redirect to " + file.shown + ": " + std::strerror(errno) + ". ";
    ::close(fd);
    std::fflush(stream);
    return ok;
}

}

void keepStandardStreamsOpen()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is this one, the ones below being open.
        int null = ::open("/dev/null", O_RDWR);
        // A sandbox without /dev/null: the root folder, which takes no
        // writes and gives nothing to read, holds the number instead.
        if (null < 0)
            null = ::open("/", O_RDONLY | O_DIRECTORY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void holdEarlyLogLines()
{
    // Held for the process's life: the stream may use it until the end.
    static char held[kHeldLogBytes];
    std::setvbuf(stdout, held, _IOFBF, sizeof(held));
}

bool redirectLogs(const FileInFolder& outFile, const FileInFolder& errFile, std::string& message, LogStart start)
{
    message.clear();
    bool outOk = redirectStream(stdout, STDOUT_FILENO, outFile, start, message);
    bool errOk = redirectStream(stderr, STDERR_FILENO, errFile, start, message);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return outOk && errOk;
}

void writeFatalLine(const std::string& line)
{
    // Its reason may be a server's or a script's text.
    bool ended = line.ends_with('\n');
    std::string shown = terminalLine(std::string_view(line).substr(0, line.size() - (ended ? 1 : 0)));
    if (ended)
        shown += '\n';
    std::fputs(shown.c_str(), stderr);
    const OwnedDescriptor& terminal = startingErrorStream();
    if (terminal.valid())
        writeWithinTime(terminal, shown);
}
