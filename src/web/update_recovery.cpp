#include "web/update_recovery.h"

#include "platform/client_handover.h"
#include "platform/close_request.h"
#include "platform/folder_swap.h"
#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"
#include "platform/single_instance.h"
#include "web/command_line.h"
#include "web/refused_update.h"
#include "web/runtime_environment.h"
#include "web/update_attempt.h"
#include "web/web_state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSwapBackAttempts = 3;

// Every rename, removal and write below goes through these, so a test can
// fail each one.
bool renamePath(const UpdateSettings& settings, const std::string& from, const std::string& to)
{
    return settings.allows("rename " + from + " to " + to) && ::rename(from.c_str(), to.c_str()) == 0;
}

// Removes `path` and everything in it; false with the reason.
bool removeTree(const UpdateSettings& settings, const std::string& path, std::string& error)
{
    std::error_code failure;
    if (!settings.allows("remove " + path))
        failure.assign(errno, std::generic_category());
    else
        fs::remove_all(path, failure);
    if (failure)
        error = failure.message();
    return !failure;
}

void removeEmptyFoldersIn(const UpdateSettings& settings, const std::string& path)
{
    if (settings.allows("remove the empty folders of " + path))
        removeEmptyFolders(path);
}

// Moves the user's runtime folder from one install folder to another. It is
// never merged into or put over another one: false then leaves it where it
// was.
bool moveRuntimeFolder(const UpdateSettings& settings, const std::string& from, const std::string& to,
                       std::string& error)
{
    std::error_code failure;
    std::string source = from + "/" + kRuntimeFolder;
    std::string target = to + "/" + kRuntimeFolder;
    if (!fs::exists(fs::symlink_status(source, failure)))
        return true;
    if (fs::exists(fs::symlink_status(target, failure))) {
        error = target + " is in the way of the runtime folder.";
        return false;
    }
    if (!renamePath(settings, source, target)) {
        error = "Could not move the runtime folder: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

bool holdsRuntimeFolder(const std::string& folder)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(folder + "/" + kRuntimeFolder, ignored));
}

// Where an attempt can have put an install or the runtime folder: the
// unpacked package (after the swap, the previous install), the name a swap
// without a one-step exchange parks it under, and (an older layout) the
// attempt's folder itself.
struct AttemptLayout {
    std::string folder;
    std::string install;
    std::string parked;

    explicit AttemptLayout(const std::string& attemptFolder)
        : folder(attemptFolder), install(attemptFolder + "/" + kAttemptInstall),
          parked(parkedFolderName(attemptFolder + "/" + kAttemptInstall))
    {
    }
    std::vector<std::string> installs() const { return {install, parked}; }
    std::vector<std::string> runtimeHolders() const { return {install, parked, folder}; }
};

bool holdsWholeInstall(const UpdateSettings& settings, const std::string& folder)
{
    return pathExists(folder + "/" + settings.clientName) && pathExists(folder + "/shaders/vertex.glsl");
}

// The install folder is missing, or holds no more than a runtime folder
// (what start-up makes, or the user's data without an install around it).
bool installFolderIsEmpty(const std::string& folder)
{
    std::error_code failure;
    if (!fs::exists(fs::symlink_status(folder, failure)))
        return true;
    if (!fs::is_directory(fs::symlink_status(folder, failure)))
        return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure))
        if (entry.path().filename() != kRuntimeFolder)
            return false;
    return !failure;
}

// What stands at the install's path is missing, or a folder of this user's
// or root's: whatever another user put there while a swap left the name
// free is no install to put anything of this user's into.
bool installNameIsOurs(const std::string& install)
{
    struct stat info {};
    if (::lstat(install.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISDIR(info.st_mode) && (info.st_uid == ::getuid() || info.st_uid == 0);
}

// Puts a whole install from the attempt in place when the install folder is
// missing or holds nothing but a runtime folder: the one that ran before the
// update (not on trial) when there is one, else the new release.
void restoreInstall(const UpdateSettings& settings, const AttemptLayout& attempt)
{
    const std::string& install = settings.installFolder;
    if (holdsWholeInstall(settings, install) || !installFolderIsEmpty(install))
        return;
    std::string chosen;
    for (const std::string& candidate : attempt.installs()) {
        if (!holdsWholeInstall(settings, candidate))
            continue;
        if (chosen.empty() || (readReleaseTrial(chosen).onTrial && !readReleaseTrial(candidate).onTrial))
            chosen = candidate;
    }
    if (chosen.empty())
        return;
    std::string error;
    removeEmptyFoldersIn(settings, install + "/" + kRuntimeFolder);
    if (holdsRuntimeFolder(install) && !moveRuntimeFolder(settings, install, chosen, error)) {
        logLine("Update: ", error);
        return;
    }
    if (settings.allows("remove the empty folder " + install))
        ::rmdir(install.c_str());
    if (!renamePath(settings, chosen, install)) {
        logLine("Update: could not put ", chosen, " back in place: ", std::strerror(errno));
        return;
    }
    logLine("Update: the install was missing; put back the one from ", chosen, ".");
}

// The runtime folder goes back into the install from wherever the attempt
// left it. Only an empty one, as start-up makes, gives way in the install.
void bringRuntimeBack(const UpdateSettings& settings, const AttemptLayout& attempt)
{
    const std::string& install = settings.installFolder;
    if (!installNameIsOurs(install))
        return;
    for (const std::string& holder : attempt.runtimeHolders()) {
        removeEmptyFoldersIn(settings, holder + "/" + kRuntimeFolder);
        if (!holdsRuntimeFolder(holder))
            continue;
        removeEmptyFoldersIn(settings, install + "/" + kRuntimeFolder);
        std::string error;
        if (!moveRuntimeFolder(settings, holder, install, error))
            logLine("Update: ", error);
    }
}

// After a swap that failed part way, or was cut off: a whole install and the
// runtime folder in place again.
void putRight(const UpdateSettings& settings, const AttemptLayout& attempt)
{
    if (!installNameIsOurs(settings.installFolder)) {
        logLine("Update: ", settings.installFolder, " is not this user's own folder; leaving what an update left in ",
                attempt.folder, " as it is.");
        return;
    }
    restoreInstall(settings, attempt);
    bringRuntimeBack(settings, attempt);
}

// The install before the update, kept in an attempt's folder: whole and not
// on trial.
std::string previousInstallIn(const UpdateSettings& settings, const AttemptLayout& attempt)
{
    for (const std::string& candidate : attempt.installs())
        if (holdsWholeInstall(settings, candidate) && !readReleaseTrial(candidate).onTrial)
            return candidate;
    return {};
}

// Brings `previous`, the install before the release, under the attempt's
// usual name, from the name a swap cut off or failed part way parked it
// under, so that a swap back starts from the names recovery looks at. What
// stands under the usual name goes first, unless it holds a runtime folder.
// False, logged, when that can't be done.
bool gatherPreviousInstall(const UpdateSettings& settings, const std::string& previous, const AttemptLayout& attempt)
{
    const std::string& staging = attempt.install;
    if (previous == staging)
        return true;
    if (holdsRuntimeFolder(staging)) {
        logLine("Update: ", staging, " holds a runtime folder; not putting ", previous, " in its place.");
        return false;
    }
    std::string error;
    if (!removeTree(settings, staging, error)) {
        logLine("Update: could not remove ", staging, ": ", error);
        return false;
    }
    if (!renamePath(settings, previous, staging)) {
        logLine("Update: could not rename ", previous, " to ", staging, ": ", std::strerror(errno));
        return false;
    }
    return true;
}

// The install in place is a whole one that is on trial no more: the one
// before a failed release is back.
bool previousInstallInPlace(const UpdateSettings& settings)
{
    return holdsWholeInstall(settings, settings.installFolder) && !readReleaseTrial(settings.installFolder).onTrial;
}

}

// An attempt's folder is removed only while no runtime folder is inside it,
// so the user's data never goes with it.
void removeAttemptFolder(const UpdateSettings& settings, const std::string& folder)
{
    AttemptLayout attempt(folder);
    for (const std::string& holder : attempt.runtimeHolders()) {
        if (holdsRuntimeFolder(holder)) {
            logLine("Update: ", holder, " still holds a runtime folder; it stays.");
            return;
        }
    }
    // What can't be removed now is removed by a later start.
    std::string ignored;
    removeTree(settings, folder, ignored);
}

bool swapCarryingRuntime(const UpdateSettings& settings, const std::string& staging,
                         std::optional<UpdateStep> afterMove, std::string& error)
{
    const std::string& install = settings.installFolder;
    if (!moveRuntimeFolder(settings, install, staging, error))
        return false;
    if (afterMove)
        settings.reach(*afterMove);
    if (!exchangeFolders(staging, install, error, &settings.folderSwap)) {
        std::string ignored;
        moveRuntimeFolder(settings, staging, install, ignored);
        putRight(settings, AttemptLayout(folderOfPath(staging)));
        return false;
    }
    return true;
}

namespace {

// Puts the previous install back in place, with the runtime folder.
bool swapBack(const UpdateSettings& settings, const std::string& staging, std::string& error)
{
    const std::string& install = settings.installFolder;
    if (!swapCarryingRuntime(settings, staging, std::nullopt, error))
        return false;
    settings.reach(UpdateStep::SwappedBack);
    return moveRuntimeFolder(settings, staging, install, error);
}

}

void logGoingBack(const std::string& version)
{
    logLine("Update: ZORV ", version, " ended before it had started; putting back the install before it.");
}

// The updater saw the release fail. A later start may not get as far as its
// own recovery (a client that can't start at all never does), so the swap
// back is tried more than once before the updater gives up; each failure is
// logged. A swap that failed part way may have put the install back all the
// same (putRight): then only the runtime folder is left to bring.
bool putPreviousInstallBack(const UpdateSettings& settings, const std::string& staging)
{
    const AttemptLayout layout(folderOfPath(staging));
    for (int attempt = 0; attempt < kSwapBackAttempts; ++attempt) {
        // A try whose undoing rename failed too leaves the install parked.
        std::string previous = previousInstallIn(settings, layout);
        if (!previous.empty() && !gatherPreviousInstall(settings, previous, layout))
            continue;
        std::string error;
        if (swapBack(settings, staging, error))
            return true;
        logLine("Update: ", error);
        if (previousInstallInPlace(settings)) {
            bringRuntimeBack(settings, layout);
            return true;
        }
    }
    logLine("Update: could not put back the install before this release; the next start tries again.");
    return false;
}

// Starts the install's client with "--updated" on its command line and the
// arguments handed over. It makes its install folder its working folder.
bool startInstalledClient(const UpdateSettings& settings, const std::vector<std::string>& arguments,
                          HandedOverClient& client, std::string& error)
{
    std::vector<std::string> handed {kUpdatedFlag};
    handed.insert(handed.end(), arguments.begin(), arguments.end());
    return startClientWithHandover(settings.installFolder + "/" + settings.clientName, {kUpdatedFlag}, handed,
                                   client, error, environmentTokenForClient());
}

bool handOverToInstallPutBack(const UpdateSettings& settings, const std::vector<std::string>& arguments,
                              std::string& error)
{
    if (closeRequested())
        return true;
    HandedOverClient previous;
    if (!startInstalledClient(settings, arguments, previous, error))
        return false;
    leaveClientRunning(previous);
    return true;
}

namespace {

// The entries of `folder` named `prefix` and a unique six-character tail.
std::vector<std::string> namedLike(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + kUniqueNameBytes && name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

// A folder of this user's that nobody else can open: the only kind an
// attempt is made as, and so the only kind recovery locks or counts.
bool isOwnPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

// This user's attempt folders beside the install, whoever holds them.
std::vector<std::string> ownAttemptFolders(const std::string& installFolder)
{
    std::string parent = folderOfPath(installFolder);
    std::vector<std::string> own;
    for (const std::string& leftover : namedLike(parent.empty() ? "/" : parent, attemptPrefix(installFolder)))
        if (isOwnPrivateFolder(leftover))
            own.push_back(leftover);
    return own;
}

// This user's attempt folders beside the install that no attempt holds,
// each locked for as long as recovery works in it.
struct LockedAttempt {
    AttemptLayout layout;
    OwnedDescriptor lock;
};
std::vector<LockedAttempt> lockLeftovers(const std::string& installFolder)
{
    std::vector<LockedAttempt> locked;
    for (const std::string& leftover : ownAttemptFolders(installFolder)) {
        OwnedDescriptor lock(::open(leftover.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        locked.push_back({AttemptLayout(leftover), std::move(lock)});
    }
    return locked;
}

enum class GoingBack {
    NothingToGoBackTo,
    WentBack,
    Failed, // a later start tries again
};

// A release that ended before its frame loop gives way to the install that
// ran before it, which is remembered as a refused package is. Once that
// install is found, every failure is logged and leaves the release on
// trial, failed, for a later start: the release that failed is never kept
// as the install.
GoingBack revertFailedRelease(const UpdateSettings& settings, const std::vector<LockedAttempt>& attempts,
                              const std::string& version)
{
    for (const LockedAttempt& attempt : attempts) {
        std::string previous = previousInstallIn(settings, attempt.layout);
        if (previous.empty())
            continue;
        // Swapped from its usual name, so that a swap cut off part way
        // leaves nothing under names recovery does not look at.
        if (!gatherPreviousInstall(settings, previous, attempt.layout))
            return GoingBack::Failed;
        previous = attempt.layout.install;
        logGoingBack(version);
        // Remembered before the swap, so that going back cut off part way
        // still keeps the release from being fetched again. The runtime
        // folder is the user's own or the install's runtime/, which the swap
        // carries into the install put back, where the next start reads.
        if (usableVersionText(version) && settings.allows("remember " + version + " as refused"))
            rememberRefused(version, RefusalReason::EndedBeforeStart);
        std::string error;
        if (!swapCarryingRuntime(settings, previous, std::nullopt, error)) {
            logLine("Update: ", error);
            return GoingBack::Failed;
        }
        return GoingBack::WentBack;
    }
    return GoingBack::NothingToGoBackTo;
}

// Attempt folders of this user's beside the install that another process
// holds locked, which may keep the install before the release.
bool attemptsHeldElsewhere(const std::string& installFolder, size_t lockedHere)
{
    return ownAttemptFolders(installFolder).size() > lockedHere;
}

// The user's runtime folder when it is not in the install but in an
// attempt's folder beside it: where recovery could not bring it back (a
// rename that failed), or where an update running now has moved it.
std::string runtimeFolderAwayFrom(const std::string& installFolder)
{
    if (holdsRuntimeFolder(installFolder))
        return {};
    for (const std::string& leftover : ownAttemptFolders(installFolder))
        for (const std::string& holder : AttemptLayout(leftover).runtimeHolders())
            if (holdsRuntimeFolder(holder))
                return holder + "/" + kRuntimeFolder;
    return {};
}

}

UpdateRecovery putRightInterruptedUpdates(const UpdateSettings& settings)
{
    UpdateRecovery recovery;
    recovery.settings = settings;
    if (settings.installFolder.empty())
        return recovery;
    for (const LockedAttempt& attempt : lockLeftovers(settings.installFolder))
        putRight(settings, attempt.layout);
    // Whatever start-up would make in its place would stand in its way
    // when a later start brings it back.
    webState.runtimeFolderAway = runtimeFolderAwayFrom(settings.installFolder);
    return recovery;
}

void settleReleaseTrial(UpdateRecovery& recovery, const std::vector<std::string>& arguments)
{
    const UpdateSettings& settings = recovery.settings;
    const std::string& install = settings.installFolder;
    if (install.empty())
        return;
    std::vector<LockedAttempt> attempts = lockLeftovers(install);
    recovery.trial = joinReleaseTrial(install, startedByUpdater(arguments));
    // The install before the release stays while the release is tried, and
    // while going back to it has not worked yet.
    bool keepPrevious = recovery.trial.part == TrialPart::Ours || recovery.trial.part == TrialPart::Running;
    bool wentBack = false;
    if (recovery.trial.part == TrialPart::Failed) {
        GoingBack back = revertFailedRelease(settings, attempts, recovery.trial.version);
        // With nothing to go back to, the release in place is the install;
        // an attempt another process holds may yet hold the install before it.
        if (back == GoingBack::NothingToGoBackTo && attemptsHeldElsewhere(install, attempts.size()))
            back = GoingBack::Failed;
        if (back == GoingBack::NothingToGoBackTo && settings.allows("end the trial of " + install))
            endReleaseTrial(install);
        wentBack = back == GoingBack::WentBack;
        keepPrevious = back == GoingBack::Failed;
        recovery.trial = {};
    }
    for (const LockedAttempt& attempt : attempts) {
        if (keepPrevious && !previousInstallIn(settings, attempt.layout).empty()) {
            logLine("Update: keeping the install before this release in ", attempt.layout.folder,
                    " until the release has started.");
            recovery.keptPrevious = true;
            continue;
        }
        logLine("Update: clearing what an interrupted update left in ", attempt.layout.folder, ".");
        removeAttemptFolder(settings, attempt.layout.folder);
    }
    if (!wentBack)
        return;
    // The install put back runs in this one's place and takes the
    // one-client lock; its lines follow this start's in the log.
    std::string error;
    releaseSingleInstance();
    recovery.mustEnd = handOverToInstallPutBack(settings, arguments, error);
    if (!recovery.mustEnd)
        logLine("Update: ", error);
}

UpdateRecovery recoverInterruptedUpdates(const UpdateSettings& settings, const std::vector<std::string>& arguments)
{
    UpdateRecovery recovery = putRightInterruptedUpdates(settings);
    settleReleaseTrial(recovery, arguments);
    return recovery;
}

UpdateRecovery putRightUpdatesAtStartup()
{
    // An install an update put aside is that update's to move or remove;
    // a client started from it leaves every update alone.
    std::string installFolder = installFolderOfClient();
    if (installFolder.empty() || liesInUpdateAttempt(installFolder))
        return {};
    UpdateSettings settings;
    settings.installFolder = installFolder;
    settings.clientName = executablePath().substr(installFolder.size() + 1);
    return putRightInterruptedUpdates(settings);
}

bool settleReleaseAtStartup(UpdateRecovery& recovery, int argc, char** argv)
{
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    settleReleaseTrial(recovery, arguments);
    return recovery.mustEnd;
}

void confirmReleaseStarted(UpdateRecovery& recovery)
{
    const UpdateSettings& settings = recovery.settings;
    const std::string& install = settings.installFolder;
    if (install.empty())
        return;
    // A trial left as it is would read as failed at the next start, which
    // would go back from a release that runs: its try is taken back instead,
    // so that the next start tries it again.
    if (!(settings.allows("end the trial of " + install) && endReleaseTrial(install))) {
        logLine("Update: could not end the trial of ", install, ": ", std::strerror(errno),
                "; the next start tries the release again.");
        withdrawReleaseTry(recovery.trial);
        return;
    }
    recovery.trial = {};
    // Only the install kept for the trial is left to clear; a start that
    // kept nothing has nothing more to do here.
    if (recovery.keptPrevious)
        recoverInterruptedUpdates(settings, {});
}

void leaveReleaseTrial(UpdateRecovery& recovery)
{
    // By the trial this process holds: an update it ran may have swapped a
    // newer release, with a trial of its own, in at the install's path.
    withdrawReleaseTry(recovery.trial);
}
