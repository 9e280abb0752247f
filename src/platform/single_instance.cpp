#include "platform/single_instance.h"

#include "platform/close_request.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kLockName = "zorv-client.lock";
constexpr const char* kDeletedSuffix = " (deleted)";
// The lock file holds its holder's pid, followed by this once the holder
// has reached its frame loop.
constexpr const char* kRunningMark = " running";

// The held lock's descriptor, kept so an updating client can let go of it
// for the client it starts.
int heldLock = -1;
// What the lock file said of the client that held it before this one.
bool previousWasStarting = false;

bool tryLock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// The new text goes over the old one before the file is cut to its length,
// so that whoever reads it meanwhile never finds it empty.
void writeOwnPid(int fd, bool running)
{
    std::string note = std::to_string(::getpid()) + (running ? kRunningMark : "") + "\n";
    if (::pwrite(fd, note.data(), note.size(), 0) == static_cast<ssize_t>(note.size()))
        (void)!::ftruncate(fd, static_cast<off_t>(note.size()));
}

struct HolderNote {
    pid_t pid = -1; // -1: none, or this process
    bool running = false;
};

HolderNote readHolder(int fd)
{
    HolderNote note;
    char buffer[32] = {};
    ssize_t length = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    if (length <= 0)
        return note;
    char* end = nullptr;
    long value = std::strtol(buffer, &end, 10);
    if (end == buffer || value <= 1 || value == ::getpid())
        return note;
    note.pid = static_cast<pid_t>(value);
    note.running = std::strncmp(end, kRunningMark, std::strlen(kRunningMark)) == 0;
    return note;
}

std::string stripDeleted(std::string path)
{
    // A client whose binary was rebuilt while it ran shows its old path with
    // this suffix; it is still the same program.
    const std::string suffix = kDeletedSuffix;
    if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.resize(path.size() - suffix.size());
    return path;
}

// The pid in the lock file may be stale and reused by an unrelated program;
// only a process running our executable under our uid gets the signal.
bool isOurClient(pid_t pid)
{
    std::string proc = "/proc/" + std::to_string(pid);
    struct stat info {};
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    char buffer[4096];
    ssize_t length = ::readlink((proc + "/exe").c_str(), buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return false;
    std::string own = stripDeleted(executablePath());
    return !own.empty() && stripDeleted(std::string(buffer, static_cast<size_t>(length))) == own;
}

// `path` with its links and dots resolved. A part that does not exist (a
// runtime folder away in an update's folder) follows the resolved part
// above it as written, so the path resolves the same once it is back; when
// that part lies away at `awayPath` (the same last steps), a link among
// those steps moved with it and is read there.
std::string resolvedPath(const std::string& path, const std::string& awayPath = {})
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    int failure = errno;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (failure != ENOENT || name.empty() || name == "." || name == "..")
        return path;
    std::string above = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string awayAbove, link;
    if (!awayPath.empty() && awayPath.substr(awayPath.find_last_of('/') + 1) == name) {
        if (readLinkIn(AT_FDCWD, awayPath, link))
            return resolvedPath(link[0] == '/' ? link : above + "/" + link);
        awayAbove = folderOfPath(awayPath);
    }
    above = resolvedPath(above, awayAbove);
    return above + (above.ends_with('/') ? "" : "/") + name;
}

// The user's runtime folder is shared by every install, so the lock's name
// there carries the install's own runtime folder (resolved, so two paths to
// one install still meet at one lock), hashed to a short, safe name.
std::string sharedLockName(const std::string& clientRuntimeFolder, const std::string& awayAt)
{
    std::string folder = resolvedPath(clientRuntimeFolder, awayAt);
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "zorv-client-%016llx.lock", static_cast<unsigned long long>(hash));
    return name;
}

// The lock in the user's runtime folder, when there is one to use.
std::string sharedLockPath(const std::string& clientRuntimeFolder, const std::string& awayAt = {})
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    std::string ignored;
    if (runtimeDir && runtimeDir[0] == '/' && folderKeptByUser(runtimeDir, ignored))
        return std::string(runtimeDir) + "/" + sharedLockName(clientRuntimeFolder, awayAt);
    return {};
}

}

FileInFolder singleInstanceLockPath(const std::string& clientRuntimeFolder, int heldFolder)
{
    std::string shared = sharedLockPath(clientRuntimeFolder);
    if (!shared.empty())
        return shared;
    if (clientRuntimeFolder.empty())
        return {};
    std::string path = clientRuntimeFolder + "/" + kLockName;
    return heldFolder < 0 ? FileInFolder(path) : FileInFolder(heldFolder, kLockName, path);
}

FileInFolder singleInstanceLockPathWhileAway(const std::string& clientRuntimeFolder, const std::string& awayAt)
{
    std::string shared = sharedLockPath(clientRuntimeFolder, awayAt);
    if (!shared.empty())
        return shared;
    if (awayAt.empty())
        return {};
    return awayAt + "/" + kLockName;
}

bool enforceSingleInstance(const FileInFolder& lockFile, std::chrono::milliseconds wait)
{
    // The descriptor is never closed: the lock lives as long as the process.
    // The pid written into it must not land in a file a planted link names.
    std::string error;
    int fd = openOwnFileForWriting(lockFile, O_RDWR, 0600, error);
    if (fd < 0)
        return false;
    // Read before anything is written: the client holding the lock, or the
    // last one that did.
    HolderNote holder = readHolder(fd);
    previousWasStarting = holder.pid > 0 && !holder.running;
    if (tryLock(fd)) {
        writeOwnPid(fd, false);
        heldLock = fd;
        return true;
    }

    // Only an owner that was asked to close is waited for: any other holder
    // (another program, a pid not written yet) keeps the lock as long as it
    // likes, and waiting for it would only hold up this start.
    pid_t owner = holder.pid;
    if (owner <= 0 || !isOurClient(owner))
        return false;
    ::kill(owner, SIGTERM);

    auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline && !closeRequested()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (tryLock(fd)) {
            writeOwnPid(fd, false);
            heldLock = fd;
            return true;
        }
    }
    return false;
}

void markSingleInstanceRunning()
{
    if (heldLock >= 0)
        writeOwnPid(heldLock, true);
}

bool previousClientWasStarting()
{
    return previousWasStarting;
}

void releaseSingleInstance()
{
    if (heldLock >= 0)
        ::close(heldLock);
    heldLock = -1;
}
