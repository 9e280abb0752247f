#include "platform/private_files.h"
#include "platform/whole_transfer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool writeAll(int fd, const std::string& bytes)
{
    return transferWhole(bytes.size(),
                         [&](size_t done) { return ::write(fd, bytes.data() + done, bytes.size() - done); });
}

std::string temporaryNameFor(const std::string& path)
{
    static thread_local std::mt19937_64 generator {std::random_device {}()};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(generator() & 0xffffffffu);
}

}

bool writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode, std::string& error)
{
    std::string temporary = temporaryNameFor(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = std::string("Could not create ") + temporary + ": " + std::strerror(errno);
        return false;
    }
    // The umask may have taken bits away; the mode asked for is what counts.
    bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::string("Could not write ") + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

int openOwnFileForWriting(const std::string& path, int flags, mode_t mode, std::string& error)
{
    // Truncation waits until the file has been checked. Non-blocking keeps a
    // planted pipe from holding the open.
    bool truncate = (flags & O_TRUNC) != 0;
    int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        error = "Could not open " + path + ": " + std::strerror(errno) + ".";
        return -1;
    }
    struct stat info {};
    const char* refusal = nullptr;
    if (::fstat(fd, &info) != 0)
        refusal = "it cannot be examined";
    else if (!S_ISREG(info.st_mode))
        refusal = "it is not a regular file";
    else if (info.st_uid != ::geteuid())
        refusal = "it belongs to another user";
    else if (info.st_nlink != 1)
        refusal = "it has other names";
    if (refusal) {
        ::close(fd);
        error = "Not writing " + path + ": " + refusal + ".";
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
        error = "Could not open " + path + ": " + std::strerror(errno) + ".";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readWholeRegularFile(const std::string& path, std::string& bytes)
{
    // A link planted in place of the file would make any file the user can
    // read look like ours.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    bytes = std::move(content);
    return true;
}

bool folderKeptByUser(const std::string& path, std::string& reason)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        reason = path + " cannot be examined: " + std::strerror(errno) + ".";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = path + " is not a folder.";
        return false;
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        reason = path + " belongs to another user.";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = path + " can be written by other users.";
        return false;
    }
    return true;
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (folder && folder[0] == '/')
        return folder;
    return "/tmp";
}

std::string makePrivateFolder(const std::string& pattern, std::string& error)
{
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        error = "Could not create a folder like " + pattern + ": " + std::strerror(errno);
        return {};
    }
    return name.data();
}
