#include "platform/private_files.h"
#include "platform/whole_transfer.h"

#include <cerrno>
#include <climits>
#include <deque>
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

constexpr const char* kTemporarySuffix = ".tmp-";

std::string temporaryNameFor(const std::string& path)
{
    static thread_local std::mt19937_64 generator {std::random_device {}()};
    return path + kTemporarySuffix + std::to_string(::getpid()) + "-" + std::to_string(generator() & 0xffffffffu);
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

// The one check of a folder shown as `shown` against folderRefusal, given
// what examining it gave: `info`, or the errno `examineError` (0: none).
bool examinedFolderKept(int examineError, const struct stat& info, bool above, const std::string& shown,
                        std::string& reason)
{
    if (examineError != 0) {
        reason = shown + " cannot be examined: " + std::strerror(examineError) + ".";
        return false;
    }
    if (const char* refusal = folderRefusal(info, above)) {
        reason = shown + " " + refusal + ".";
        return false;
    }
    return true;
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

// The path shown for the step `step` taken from the folder shown as
// `shown`: ".." takes the last step off.
std::string stepShown(const std::string& shown, const std::string& step)
{
    if (step != "..")
        return shown == "." ? step : (shown == "/" ? "" : shown) + "/" + step;
    if (shown == "/")
        return shown;
    if (shown == "." || shown == ".." || (shown.size() > 3 && shown.compare(shown.size() - 3, 3, "/..") == 0))
        return shown == "." ? ".." : shown + "/..";
    size_t slash = shown.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : shown.substr(0, slash);
}

}

bool readLinkIn(int folder, const std::string& name, std::string& target)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
        return false;
    char buffer[PATH_MAX];
    ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return false;
    target.assign(buffer, static_cast<size_t>(length));
    return true;
}

namespace {

// Links followed on the way to a kept folder, at most: a state folder
// behind a few of the user's own links is usual; a loop or a longer chain
// is refused.
constexpr int kMaxLinkHops = 8;

// Whether the link `name` in `folder` (whose state is `folderInfo`) may be
// followed as hop `hop`: only this user or root can have put it there, so
// its folder passes the rule of a kept folder itself (sticky is not enough:
// anyone may add a link to a sticky folder), and it is this user's or
// root's own.
bool followableLink(int folder, const struct stat& folderInfo, const std::string& name, const std::string& shown,
                    int hop, std::string& reason)
{
    if (hop > kMaxLinkHops) {
        reason = shown + " leads through more than " + std::to_string(kMaxLinkHops)
            + " symbolic links (a loop, or a chain too long).";
        return false;
    }
    if (const char* refusal = folderRefusal(folderInfo, false)) {
        reason = shown + " is a symbolic link in a folder that " + refusal + ".";
        return false;
    }
    struct stat link {};
    if (::fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0
        || (link.st_uid != ::geteuid() && link.st_uid != 0)) {
        reason = shown + " is a symbolic link that belongs to another user.";
        return false;
    }
    return true;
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

bool isTemporaryNameOf(const std::string& name, const std::string& file)
{
    std::string prefix = file + kTemporarySuffix;
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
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
    int error = ::lstat(path.c_str(), &info) == 0 ? 0 : errno;
    return examinedFolderKept(error, info, false, path, reason);
}

bool folderKeptByUser(int folder, const std::string& shown, std::string& reason)
{
    struct stat info {};
    int error = ::fstat(folder, &info) == 0 ? 0 : errno;
    return examinedFolderKept(error, info, false, shown, reason);
}

OwnedDescriptor openKeptFolder(const std::string& path, mode_t createMode, std::string& reason)
{
    std::deque<std::string> pending;
    for (const std::string& step : stepsOf(path)) {
        if (step == "..") {
            reason = path + " climbs out of a folder with \"..\".";
            return {};
        }
        pending.push_back(step);
    }
    bool absolute = !path.empty() && path[0] == '/';
    std::string shown = absolute ? "/" : ".";
    OwnedDescriptor folder(::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        reason = shown + " cannot be opened: " + std::strerror(errno) + ".";
        return {};
    }
    int hops = 0;
    for (;;) {
        struct stat info {};
        int error = ::fstat(folder, &info) == 0 ? 0 : errno;
        if (!examinedFolderKept(error, info, !pending.empty(), shown, reason))
            return {};
        if (pending.empty())
            return folder;
        std::string step = pending.front();
        pending.pop_front();
        std::string next = stepShown(shown, step);
        if (createMode != 0)
            ::mkdirat(folder, step.c_str(), createMode);
        OwnedDescriptor opened(::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (opened.valid()) {
            folder = std::move(opened);
            shown = next;
            continue;
        }
        int openError = errno;
        std::string target;
        if (!readLinkIn(folder, step, target)) {
            reason = next + " " + openFailure(folder, step, openError, true) + ".";
            return {};
        }
        if (!followableLink(folder, info, step, next, ++hops, reason))
            return {};
        // The target's steps take the link's place and are checked like
        // any other, from "/" or from the folder that holds the link.
        std::vector<std::string> targetSteps = stepsOf(target);
        pending.insert(pending.begin(), targetSteps.begin(), targetSteps.end());
        if (target[0] == '/') {
            shown = "/";
            folder.reset(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!folder.valid()) {
                reason = "/ cannot be opened: " + std::string(std::strerror(errno)) + ".";
                return {};
            }
        }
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
