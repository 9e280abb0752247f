#include "platform/private_files.h"
#include "platform/whole_transfer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sstream>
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

// Why a folder does not keep others out, or nullptr. A step above the
// folder may be sticky instead of closed: others can add to it, but not
// rename or remove what they don't own.
const char* folderRefusal(const struct stat& info, bool above)
{
    if (!S_ISDIR(info.st_mode))
        return "is not a folder";
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return "belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(above && (info.st_mode & S_ISVTX) != 0))
        return "can be written by other users";
    return nullptr;
}

// The steps of a path, without empty ones and ".".
std::vector<std::string> stepsOf(const std::string& path)
{
    std::vector<std::string> steps;
    std::istringstream parts(path);
    std::string step;
    while (std::getline(parts, step, '/')) {
        if (!step.empty() && step != ".")
            steps.push_back(step);
    }
    return steps;
}

// Why a name inside `folder` did not open without following a link (as a
// folder when `wantFolder`): the phrase after its name.
std::string openFailure(int folder, const std::string& name, int error, bool wantFolder)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return "is a symbolic link";
        if (wantFolder && !S_ISDIR(info.st_mode))
            return "is not a folder";
    }
    return std::string("cannot be opened: ") + std::strerror(error);
}

// The one open of a file something else may have planted: a link in its
// place would make any file the user can read look like ours, a FIFO would
// hold the open until someone writes, and a huge file would be read whole.
// Invalid with the reason in `error` (empty when the file is missing).
OwnedDescriptor openRegularFile(const FileInFolder& file, int access, size_t maxBytes, struct stat& info,
                                std::string& error)
{
    OwnedDescriptor fd(::openat(file.folder, file.name.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        if (errno != ENOENT)
            error = "Not reading " + file.shown + ": it " + openFailure(file.folder, file.name, errno, false) + ".";
        return {};
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Not reading " + file.shown + ": it is not a regular file.";
        return {};
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        error = "Not reading " + file.shown + ": it is larger than " + std::to_string(maxBytes) + " bytes.";
        return {};
    }
    return fd;
}

// Folders deeper than this below the one emptied are left as they are: the
// client's own trees are a few steps deep, and a hostile one must not use up
// the process's descriptors.
constexpr int kMaxEmptiedDepth = 16;

// removeEmptyFolders for `name` inside the folder `parent`: each step is
// opened from the one above it without following a link, so a step swapped
// for a link after it was looked at leads nowhere.
void removeEmptyFoldersIn(int parent, const std::string& name, int depth)
{
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(listing)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..")
            entries.push_back(child);
    }
    if (depth < kMaxEmptiedDepth)
        for (const std::string& child : entries)
            removeEmptyFoldersIn(::dirfd(listing), child, depth + 1);
    ::closedir(listing);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}

bool writeFileAtomically(const FileInFolder& file, const std::string& bytes, mode_t mode, std::string& error)
{
    if (file.empty()) {
        error = "There is no folder to write the file in.";
        return false;
    }
    std::string temporary = temporaryNameFor(file.name);
    int fd = ::openat(file.folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = "Could not create a file beside " + file.shown + ": " + std::strerror(errno);
        return false;
    }
    // The umask may have taken bits away; the mode asked for is what counts.
    bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::renameat(file.folder, temporary.c_str(), file.folder, file.name.c_str()) != 0) {
        error = "Could not write " + file.shown + ": " + std::strerror(errno);
        ::unlinkat(file.folder, temporary.c_str(), 0);
        return false;
    }
    return true;
}

int openOwnFileForWriting(const FileInFolder& file, int flags, mode_t mode, std::string& error)
{
    // Truncation waits until the file has been checked. Non-blocking keeps a
    // planted pipe from holding the open.
    bool truncate = (flags & O_TRUNC) != 0;
    int fd = ::openat(file.folder, file.name.c_str(),
                      (flags & ~O_TRUNC) | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) {
        error = "Could not open " + file.shown + ": " + std::strerror(errno) + ".";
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
        error = "Not writing " + file.shown + ": " + refusal + ".";
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || (truncate && ::ftruncate(fd, 0) != 0)) {
        error = "Could not open " + file.shown + ": " + std::strerror(errno) + ".";
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readRegularFile(const FileInFolder& file, size_t maxBytes, std::string& bytes, std::string& error)
{
    error.clear();
    struct stat info {};
    OwnedDescriptor fd = openRegularFile(file, O_RDONLY, maxBytes, info, error);
    if (!fd.valid())
        return false;
    // The size may have changed since; never more than the cap plus one byte
    // is read.
    std::string content;
    char buffer[4096];
    for (;;) {
        size_t room = maxBytes - content.size();
        ssize_t n = ::read(fd, buffer, room < sizeof(buffer) ? room + 1 : sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "Could not read " + file.shown + ": " + std::strerror(errno) + ".";
            return false;
        }
        if (n == 0)
            break;
        if (static_cast<size_t>(n) > room) {
            error = "Not reading " + file.shown + ": it is larger than " + std::to_string(maxBytes) + " bytes.";
            return false;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    bytes = std::move(content);
    return true;
}

OwnedDescriptor openOwnRegularFile(const FileInFolder& file, int access, size_t maxBytes)
{
    struct stat info {};
    std::string ignored;
    OwnedDescriptor fd = openRegularFile(file, access, maxBytes, info, ignored);
    if (fd.valid() && info.st_uid != ::geteuid())
        return {};
    return fd;
}

bool readWholeRegularFile(const std::string& path, std::string& bytes)
{
    std::string ignored;
    return readRegularFile(path, SIZE_MAX, bytes, ignored);
}

bool folderKeptByUser(const std::string& path, std::string& reason)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        reason = path + " cannot be examined: " + std::strerror(errno) + ".";
        return false;
    }
    if (const char* refusal = folderRefusal(info, false)) {
        reason = path + " " + refusal + ".";
        return false;
    }
    return true;
}

OwnedDescriptor openKeptFolder(const std::string& path, mode_t createMode, std::string& reason)
{
    std::vector<std::string> steps = stepsOf(path);
    bool absolute = !path.empty() && path[0] == '/';
    std::string shown = absolute ? "/" : ".";
    OwnedDescriptor folder(::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        reason = shown + " cannot be opened: " + std::strerror(errno) + ".";
        return {};
    }
    for (size_t i = 0;; ++i) {
        struct stat info {};
        if (::fstat(folder, &info) != 0) {
            reason = shown + " cannot be examined: " + std::strerror(errno) + ".";
            return {};
        }
        if (const char* refusal = folderRefusal(info, i < steps.size())) {
            reason = shown + " " + refusal + ".";
            return {};
        }
        if (i == steps.size())
            return folder;
        const std::string& step = steps[i];
        shown = i == 0 && !absolute ? step : (shown == "/" ? "" : shown) + "/" + step;
        if (step == "..") {
            reason = path + " climbs out of a folder with \"..\".";
            return {};
        }
        if (createMode != 0)
            ::mkdirat(folder, step.c_str(), createMode);
        OwnedDescriptor next(::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            reason = shown + " " + openFailure(folder, step, errno, true) + ".";
            return {};
        }
        folder = std::move(next);
    }
}

void removeEmptyFolders(const std::string& folder)
{
    removeEmptyFoldersIn(AT_FDCWD, folder, 0);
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
