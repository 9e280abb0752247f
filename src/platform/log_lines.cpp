#include "platform/log_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Opening the file first and only then replacing the descriptor keeps the
// original stream intact when the file cannot be opened (freopen would have
// closed it already).
bool redirectStream(FILE* stream, int targetFd, const std::string& path, std::string& message)
{
    std::fflush(stream);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        message += "Could not open " + path + ": " + std::strerror(errno) + ". ";
        return false;
    }
    bool ok = ::dup2(fd, targetFd) >= 0;
    if (!ok)
        message += "Could not redirect to " + path + ": " + std::strerror(errno) + ". ";
    ::close(fd);
    return ok;
}

}

bool redirectLogs(const std::string& outPath, const std::string& errPath, std::string& message)
{
    message.clear();
    bool outOk = redirectStream(stdout, STDOUT_FILENO, outPath, message);
    bool errOk = redirectStream(stderr, STDERR_FILENO, errPath, message);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return outOk && errOk;
}
