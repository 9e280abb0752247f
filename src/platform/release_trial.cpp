#include "platform/release_trial.h"

#include "platform/private_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A version and the tried line; anything longer is not a trial file.
constexpr size_t kMaxTrialBytes = 256;
constexpr const char* kTriedLine = "tried\n";

std::string trialPath(const std::string& folder)
{
    return folder + "/" + kReleaseTrialFile;
}

// A shared install's trial file could be planted by another user who may
// write there: only a small regular file of this user's counts.
OwnedDescriptor openTrial(const std::string& folder, int access)
{
    return openOwnRegularFile(trialPath(folder), access, kMaxTrialBytes);
}

ReleaseTrialNote readNote(int fd)
{
    ReleaseTrialNote note;
    char bytes[kMaxTrialBytes];
    ssize_t count = ::pread(fd, bytes, sizeof(bytes), 0);
    if (count < 0)
        return note;
    std::string text(bytes, static_cast<size_t>(count));
    size_t lineEnd = text.find('\n');
    note.onTrial = true;
    note.version = text.substr(0, lineEnd);
    // A tried line cut short by a stop part way still counts.
    note.tried = lineEnd != std::string::npos && lineEnd + 1 < text.size();
    return note;
}

// Whether the open file is still the one the folder names: another process
// may have ended the trial between the open and the lock.
bool stillNamed(int fd, const std::string& folder)
{
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(trialPath(folder).c_str(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The tried line is added or cut off in place, so a lock on the file holds.
void writeTried(int fd, bool tried)
{
    ReleaseTrialNote note = readNote(fd);
    if (!note.onTrial || note.tried == tried)
        return;
    off_t lineEnd = static_cast<off_t>(note.version.size() + 1);
    // A failed write leaves the trial as it was: a later start then gives
    // the release one more try.
    if (tried) {
        ssize_t written = ::pwrite(fd, kTriedLine, std::strlen(kTriedLine), lineEnd);
        (void)written;
    } else {
        int cut = ::ftruncate(fd, lineEnd);
        (void)cut;
    }
}

}

bool startReleaseTrial(const std::string& folder, const std::string& version, std::string& error)
{
    return writeFileAtomically(trialPath(folder), version + "\n", 0600, error);
}

void noteReleaseFailed(const std::string& folder)
{
    OwnedDescriptor fd = openTrial(folder, O_RDWR);
    if (fd.get() >= 0)
        writeTried(fd, true);
}

bool endReleaseTrial(const std::string& folder)
{
    // A read-only install, which holds no trial, refuses even to unlink
    // nothing.
    struct stat info {};
    if (::lstat(trialPath(folder).c_str(), &info) != 0 && errno == ENOENT)
        return true;
    return ::unlink(trialPath(folder).c_str()) == 0 || errno == ENOENT;
}

ReleaseTrialNote readReleaseTrial(const std::string& folder)
{
    OwnedDescriptor fd = openTrial(folder, O_RDONLY);
    return fd.get() < 0 ? ReleaseTrialNote {} : readNote(fd);
}

ReleaseTrial joinReleaseTrial(const std::string& folder, bool startedToTry)
{
    ReleaseTrial trial;
    OwnedDescriptor fd = openTrial(folder, O_RDWR);
    if (fd.get() < 0)
        return trial;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        trial.part = errno == EWOULDBLOCK ? TrialPart::Running : TrialPart::NotOnTrial;
        return trial;
    }
    if (!stillNamed(fd, folder))
        return trial;
    ReleaseTrialNote note = readNote(fd);
    trial.version = note.version;
    if (note.tried && !startedToTry) {
        trial.part = TrialPart::Failed;
        return trial;
    }
    writeTried(fd, true);
    trial.part = TrialPart::Ours;
    trial.held = std::move(fd);
    return trial;
}

void withdrawReleaseTry(ReleaseTrial& trial)
{
    if (trial.part == TrialPart::Ours && trial.held.valid())
        writeTried(trial.held, false);
    trial = {};
}

void withdrawEndedTry(const std::string& folder, const std::string& version)
{
    OwnedDescriptor fd = openTrial(folder, O_RDWR);
    if (fd.get() < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, folder))
        return;
    if (readNote(fd).version == version)
        writeTried(fd, false);
}
