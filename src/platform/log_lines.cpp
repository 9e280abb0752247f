#include "platform/log_lines.h"

#include "platform/private_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
    bool ok = ::dup2(fd, targetFd) >= 0;
    if (!ok)
        message += "Could not redirect to " + file.shown + ": " + std::strerror(errno) + ". ";
    ::close(fd);
    std::fflush(stream);
    return ok;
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
