#include "web/client_update.h"

#include "platform/client_handover.h"
#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "platform/folder_swap.h"
#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"
#include "platform/single_instance.h"
#include "platform/splash_window.h"
#include "web/command_line.h"
#include "web/json_fields.h"
#include "web/package_signature.h"
#include "web/package_unpack.h"
#include "web/runtime_environment.h"
#include "web/update_attempt.h"
#include "web/web_address.h"
#include "web/web_state.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxSignatureBytes = 1024;
constexpr size_t kMaxVersionBytes = 64;
constexpr auto kWaitStep = std::chrono::milliseconds(30);
constexpr float kSplashStart = 0.05f;
constexpr float kSplashGoal = 0.9f;
constexpr int kSwapBackAttempts = 3;

constexpr SplashTexts kEnglishSplash {"Updating ZORV...", "Downloading the latest version."};
constexpr SplashTexts kVietnameseSplash {"Đang cập nhật ZORV...", "Đang tải bản mới nhất."};

void reach(const UpdateSettings& settings, UpdateStep step)
{
    if (settings.atStep)
        settings.atStep(step);
}

bool hasArgument(const std::vector<std::string>& arguments, const char* wanted)
{
    return std::find(arguments.begin(), arguments.end(), wanted) != arguments.end();
}


// Moves the user's runtime folder from one install folder to another. It is
// never merged into or put over another one: false then leaves it where it
// was.
bool moveRuntimeFolder(const std::string& from, const std::string& to, std::string& error)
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
    fs::rename(source, target, failure);
    if (failure)
        error = "Could not move the runtime folder: " + failure.message();
    return !failure;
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

// An attempt's folder is removed only while no runtime folder is inside it,
// so the user's data never goes with it.
void removeAttemptFolder(const std::string& folder)
{
    AttemptLayout attempt(folder);
    for (const std::string& holder : attempt.runtimeHolders()) {
        if (holdsRuntimeFolder(holder)) {
            logLine("Update: ", holder, " still holds a runtime folder; it stays.");
            return;
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// One attempt's private folder beside the install, locked for as long as
// the attempt runs so that another client's recovery leaves it alone, and
// removed when the attempt is over.
class AttemptFolder {
public:
    AttemptFolder(const std::string& installFolder, std::string& error)
    {
        std::string made = makePrivateFolder(
            folderOfPath(installFolder) + "/" + attemptPrefix(installFolder) + "XXXXXX", error);
        if (made.empty())
            return;
        lock_.reset(::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (lock_.get() < 0 || ::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
            error = "Could not lock " + made + ".";
            std::error_code ignored;
            fs::remove_all(made, ignored);
            return;
        }
        path_ = made;
    }
    ~AttemptFolder()
    {
        if (!path_.empty())
            removeAttemptFolder(path_);
    }
    AttemptFolder(const AttemptFolder&) = delete;
    AttemptFolder& operator=(const AttemptFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // Leaves the folder beside the install, for a later start to finish.
    void keep()
    {
        path_.clear();
        lock_.reset();
    }
    std::string install() const { return path_ + "/" + kAttemptInstall; }
    std::string package() const { return path_ + "/" + kUpdatePackageName; }

private:
    std::string path_;
    OwnedDescriptor lock_;
};

struct Preparation {
    bool ok = false;
    bool packageAtFault = false; // the package itself failed a check
    std::string error;
};

bool cancelledNow(const std::atomic<bool>& cancelled)
{
    return cancelled.load() || closeRequested();
}

// Runs on the update's task while the splash keeps drawing: the download,
// its checks and the unpacking into the attempt's folder. Every step gives
// up soon after `cancelled` turns true.
Preparation preparePackage(const UpdateSettings* settings, std::string packageUrl, std::string signatureUrl,
                           const AttemptFolder* attempt, const std::atomic<bool>* cancelled)
{
    Preparation result;
    std::string package = attempt->package();
    std::string& error = result.error;
    // Only a download past its size cap is the package's fault; a broken
    // transfer may go better next time.
    if (!httpDownloadToFile(packageUrl, package, settings->maxPackageBytes, *cancelled, error,
                            &result.packageAtFault)
        || !httpDownloadToFile(signatureUrl, package + ".sig", kMaxSignatureBytes, *cancelled, error,
                               &result.packageAtFault))
        return result;
    reach(*settings, UpdateStep::Downloaded);

    std::string signature;
    std::error_code sizeFailure;
    std::string keyPath = settings->installFolder + "/" + kUpdateKeyFile;
    result.packageAtFault = true;
    if (fs::file_size(package, sizeFailure) < kMinPackageBytes || sizeFailure) {
        error = "The package is too small to be a client.";
        return result;
    }
    if (!readWholeRegularFile(package + ".sig", signature)) {
        error = "The package's signature could not be read.";
        return result;
    }
    if (!verifyPackageSignature(package, signature, keyPath, error))
        return result;

    std::string staging = attempt->install();
    UnpackOptions options;
    options.maxBytes = settings->maxUnpackedBytes;
    options.maxEntries = settings->maxPackageEntries;
    options.cancelled = cancelled;
    if (!makeDirectory(staging)) {
        result.packageAtFault = false;
        error = "Could not create " + staging + ".";
        return result;
    }
    // A disk that fills up or fails while unpacking is not the package's
    // fault: the update is tried again at the next start.
    bool contentAtFault = false;
    if (!unpackPackage(package, staging, error, options, &contentAtFault)) {
        result.packageAtFault = contentAtFault && !cancelledNow(*cancelled);
        return result;
    }
    if (::access((staging + "/" + settings->clientName).c_str(), X_OK) != 0
        || !pathExists(staging + "/shaders/vertex.glsl")) {
        error = "The package holds no client.";
        return result;
    }
    reach(*settings, UpdateStep::Unpacked);
    result.packageAtFault = false;
    result.ok = true;
    return result;
}

// Waits for the task while the splash keeps drawing; the player closing the
// splash, or a request to close the client, cancels it.
Preparation waitForPreparation(std::future<Preparation>& task, std::atomic<bool>& cancelled, SplashWindow* splash)
{
    while (task.wait_for(kWaitStep) != std::future_status::ready) {
        if (splash)
            splash->processPendingMessages();
        if ((splash && splash->closeAsked()) || closeRequested())
            cancelled = true;
    }
    if (splash) {
        splash->processPendingMessages();
        if (splash->closeAsked())
            cancelled = true;
    }
    return task.get();
}

// The remembered refusal: "<version> <seconds since 1970>", in the runtime
// folder the client chose, whichever install it updates: a folder others
// can write must not be able to hold an update back.
FileInFolder refusedUpdateNote()
{
    return runtimeFile(kRefusedUpdateNote);
}

int64_t secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Why a version is held back: the word the note keeps and what the log says.
enum class RefusalReason {
    FailedChecks,     // the package failed a check
    EndedBeforeStart, // its client ended before it had started
};
struct RefusalWording {
    RefusalReason reason;
    const char* noteWord;
    const char* logged;
};
constexpr RefusalWording kRefusalWordings[] = {
    {RefusalReason::FailedChecks, "checks", "failed its checks lately"},
    {RefusalReason::EndedBeforeStart, "start", "ended before it had started when last tried"},
};

const RefusalWording& wordingFor(RefusalReason reason)
{
    for (const RefusalWording& wording : kRefusalWordings)
        if (wording.reason == reason)
            return wording;
    return kRefusalWordings[0];
}

// Why `version` is held back now; nothing when it is not. A note without a
// known reason (an older one) says the checks failed.
std::optional<RefusalReason> refusedLately(const std::string& version)
{
    std::string text, error;
    if (!readRegularFile(refusedUpdateNote(), kMaxRefusedNoteBytes, text, error)) {
        if (!error.empty())
            logLine("Update check: ", error);
        return std::nullopt;
    }
    std::istringstream fields(text);
    std::string refused, word;
    int64_t when = 0;
    if (!(fields >> refused >> when) || refused != version)
        return std::nullopt;
    int64_t age = secondsNow() - when;
    // A time ahead of the clock is not trusted to hold anything back.
    if (age < 0 || age >= std::chrono::duration_cast<std::chrono::seconds>(kRefusedVersionPause).count())
        return std::nullopt;
    fields >> word;
    for (const RefusalWording& wording : kRefusalWordings)
        if (word == wording.noteWord)
            return wording.reason;
    return RefusalReason::FailedChecks;
}

void rememberRefused(const std::string& version, RefusalReason reason)
{
    std::string error;
    std::string note = version + " " + std::to_string(secondsNow()) + " " + wordingFor(reason).noteWord + "\n";
    if (!writeFileAtomically(refusedUpdateNote(), note, 0600, error))
        logLine("Update: ", error);
}

// The new install keeps the access the previous one had (the attempt's
// folder was made private).
void copyFolderMode(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (::stat(from.c_str(), &info) == 0)
        ::chmod(to.c_str(), info.st_mode & 07777);
}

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
    removeEmptyFolders(install + "/" + kRuntimeFolder);
    if (holdsRuntimeFolder(install) && !moveRuntimeFolder(install, chosen, error)) {
        logLine("Update: ", error);
        return;
    }
    ::rmdir(install.c_str());
    if (::rename(chosen.c_str(), install.c_str()) != 0) {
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
        removeEmptyFolders(holder + "/" + kRuntimeFolder);
        if (!holdsRuntimeFolder(holder))
            continue;
        removeEmptyFolders(install + "/" + kRuntimeFolder);
        std::string error;
        if (!moveRuntimeFolder(holder, install, error))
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

// Moves the user's runtime folder into `staging`, then exchanges `staging`
// with the install, so the runtime folder stays in the install; when the
// exchange fails the runtime folder goes back where it was, and an exchange
// that failed part way is put right.
bool swapCarryingRuntime(const UpdateSettings& settings, const std::string& staging,
                         std::optional<UpdateStep> afterMove, std::string& error)
{
    const std::string& install = settings.installFolder;
    if (!moveRuntimeFolder(install, staging, error))
        return false;
    if (afterMove)
        reach(settings, *afterMove);
    if (!exchangeFolders(staging, install, error, &settings.folderSwap)) {
        std::string ignored;
        moveRuntimeFolder(staging, install, ignored);
        putRight(settings, AttemptLayout(folderOfPath(staging)));
        return false;
    }
    return true;
}

// Brings `previous`, the install before the release, under the attempt's
// usual name, from the name a swap cut off or failed part way parked it
// under, so that a swap back starts from the names recovery looks at. What
// stands under the usual name goes first, unless it holds a runtime folder.
// False, logged, when that can't be done.
bool gatherPreviousInstall(const std::string& previous, const AttemptLayout& attempt)
{
    const std::string& staging = attempt.install;
    if (previous == staging)
        return true;
    if (holdsRuntimeFolder(staging)) {
        logLine("Update: ", staging, " holds a runtime folder; not putting ", previous, " in its place.");
        return false;
    }
    std::error_code failure;
    fs::remove_all(staging, failure);
    if (failure) {
        logLine("Update: could not remove ", staging, ": ", failure.message());
        return false;
    }
    if (::rename(previous.c_str(), staging.c_str()) != 0) {
        logLine("Update: could not rename ", previous, " to ", staging, ": ", std::strerror(errno));
        return false;
    }
    return true;
}

// Puts the previous install back in place, with the runtime folder.
bool swapBack(const UpdateSettings& settings, const std::string& staging, std::string& error)
{
    const std::string& install = settings.installFolder;
    if (!swapCarryingRuntime(settings, staging, std::nullopt, error))
        return false;
    reach(settings, UpdateStep::SwappedBack);
    return moveRuntimeFolder(staging, install, error);
}

void logGoingBack(const std::string& version)
{
    logLine("Update: ZORV ", version, " ended before it had started; putting back the install before it.");
}

// The install in place is a whole one that is on trial no more: the one
// before a failed release is back.
bool previousInstallInPlace(const UpdateSettings& settings)
{
    return holdsWholeInstall(settings, settings.installFolder) && !readReleaseTrial(settings.installFolder).onTrial;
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
        if (!previous.empty() && !gatherPreviousInstall(previous, layout))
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

// Starts the install put back in this process's place; true when this
// process must end. A close request that came meanwhile (Ctrl+C, a closed
// terminal while going back) starts nothing: the next start runs it.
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

// Swaps the unpacked package in, on trial, and starts it, keeping the
// previous install until the new client has reported. True when this
// process must end.
bool swapAndStart(const UpdateSettings& settings, AttemptFolder& attempt, const std::string& version,
                  const std::vector<std::string>& arguments, std::optional<SplashWindow>& splash, std::string& error)
{
    const std::string& install = settings.installFolder;
    const std::string staging = attempt.install();
    copyFolderMode(install, staging);
    if (!startReleaseTrial(staging, version, error))
        return false;
    if (!swapCarryingRuntime(settings, staging, UpdateStep::RuntimeMoved, error))
        return false;
    reach(settings, UpdateStep::Swapped);
    splash.reset();
    logLine("Update installed.");
    // From the swap on, a close request still gets the new install, but
    // nothing is started; the next start tries it.
    if (closeRequested()) {
        attempt.keep();
        return true;
    }

    // The trial is marked tried by the new client itself once it runs, and
    // by nothing here: an updater cut off before the client exists leaves a
    // release that the next start tries.
    HandedOverClient client;
    if (!startInstalledClient(settings, arguments, client, error)) {
        // Never tried: should the swap back fail, the release stays on
        // trial and the install before it is kept for it.
        if (!putPreviousInstallBack(settings, staging))
            attempt.keep();
        return false;
    }
    // The new client waits for this lock; from here on it is its.
    releaseSingleInstance();
    reach(settings, UpdateStep::ClientStarted);
    // The new client has the log files too; both append, so lines from here
    // follow its own.
    switch (waitForClientStart(client)) {
    case ClientStart::Started:
        endReleaseTrial(install);
        return true;
    case ClientStart::EndedEarly:
        // Closed while it started: not a failure, the next start tries again.
    case ClientStart::Abandoned:
        // It runs on unwatched and ends the trial itself.
        attempt.keep();
        return true;
    case ClientStart::Failed:
        break;
    }
    logGoingBack(version);
    rememberRefused(version, RefusalReason::EndedBeforeStart);
    noteReleaseFailed(install);
    if (!putPreviousInstallBack(settings, staging)) {
        attempt.keep();
        return true;
    }
    // The install put back is this process's own: should its client not
    // start, this one runs on as it.
    return handOverToInstallPutBack(settings, arguments, error);
}

// This user's private attempt folders beside the install that no attempt
// holds, each locked for as long as recovery works in it.
struct LockedAttempt {
    AttemptLayout layout;
    OwnedDescriptor lock;
};
// A folder of this user's that nobody else can open: the only kind an
// attempt is made as, and so the only kind recovery locks or counts.
bool isOwnPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

std::vector<LockedAttempt> lockLeftovers(const std::string& installFolder)
{
    std::string parent = folderOfPath(installFolder);
    std::vector<LockedAttempt> locked;
    for (const std::string& leftover : namedLike(parent.empty() ? "/" : parent, attemptPrefix(installFolder))) {
        if (!isOwnPrivateFolder(leftover))
            continue;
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
        if (!gatherPreviousInstall(previous, attempt.layout))
            return GoingBack::Failed;
        previous = attempt.layout.install;
        logGoingBack(version);
        // Remembered before the swap, so that going back cut off part way
        // still keeps the release from being fetched again. The runtime
        // folder is the user's own or the install's runtime/, which the swap
        // carries into the install put back, where the next start reads.
        if (usableVersionText(version))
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
    std::string parent = folderOfPath(installFolder);
    size_t ours = 0;
    for (const std::string& leftover : namedLike(parent.empty() ? "/" : parent, attemptPrefix(installFolder))) {
        if (isOwnPrivateFolder(leftover))
            ++ours;
    }
    return ours > lockedHere;
}

}

bool usableVersionText(const std::string& version)
{
    if (version.empty() || version.size() > kMaxVersionBytes)
        return false;
    return std::all_of(version.begin(), version.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

SplashTexts splashTextsFor(const std::string& locale)
{
    return locale.compare(0, 2, "vi") == 0 ? kVietnameseSplash : kEnglishSplash;
}

bool updateInstall(const UpdateSettings& settings, const std::vector<std::string>& arguments)
{
    if (settings.web.empty() || settings.version.empty() || hasArgument(arguments, kUpdatedFlag))
        return false;
    if (!isTrustedWebsite(settings.web)) {
        logLine("Update check skipped: ", settings.web, " is neither https nor http on this machine.");
        return false;
    }
    if (!pathExists(settings.installFolder + "/" + kUpdateKeyFile)) {
        logLine("Update check skipped: this install has no ", kUpdateKeyFile, ".");
        return false;
    }

    HttpRequest versionRequest;
    versionRequest.url = settings.web + "/api/client/version";
    versionRequest.limits = kVersionCheckLimits;
    std::string version = jsonStringField(sendHttpRequest(versionRequest), "version");
    if (version.empty() || version == settings.version)
        return false;
    if (!usableVersionText(version)) {
        logLine("Update check: the website's version text is not usable.");
        return false;
    }
    if (std::optional<RefusalReason> refused = refusedLately(version)) {
        logLine("Update check: ZORV ", version, " ", wordingFor(*refused).logged, "; it is not fetched again yet.");
        return false;
    }
    if (!canReplaceFolder(settings.installFolder)) {
        logLine("ZORV ", version, " is available; ", settings.installFolder,
                " is not writable, so the system's package manager updates it.");
        return false;
    }

    std::string error;
    AttemptFolder attempt(settings.installFolder, error);
    if (!attempt.made()) {
        logLine("Update not installed: ", error);
        return false;
    }
    // Known before the download, so that an install that can't be swapped
    // safely costs no download at every start.
    if (!canSwapFolder(settings.installFolder, attempt.path(), error, &settings.folderSwap)) {
        logLine("ZORV ", version, " is available, but this install is kept as it is: ", error);
        return false;
    }

    logLine("Updating ZORV from ", settings.version, " to ", version);
    std::fflush(stdout);

    SplashTexts texts = splashTextsFor(userMessagesLocale());
    std::optional<SplashWindow> splash(std::in_place, texts.title, texts.subtitle);
    splash->progress = kSplashStart;
    splash->target = kSplashGoal;
    std::string downloads = settings.web + "/downloads/" + kUpdatePackageName;
    std::atomic<bool> cancelled {false};
    std::future<Preparation> task = std::async(std::launch::async, preparePackage, &settings,
                                               downloads + "?v=" + version, downloads + ".sig?v=" + version,
                                               &attempt, &cancelled);
    Preparation prepared = waitForPreparation(task, cancelled, splash->isOpen() ? &*splash : nullptr);
    if (prepared.packageAtFault)
        rememberRefused(version, RefusalReason::FailedChecks);
    bool mustEnd = false;
    if (!prepared.ok)
        error = prepared.error;
    else if (cancelledNow(cancelled))
        error = "The update was cancelled.";
    else
        mustEnd = swapAndStart(settings, attempt, version, arguments, splash, error);
    if (!mustEnd)
        logLine("Update not installed: ", error);
    return mustEnd;
}

UpdateRecovery putRightInterruptedUpdates(const UpdateSettings& settings)
{
    UpdateRecovery recovery;
    recovery.settings = settings;
    if (settings.installFolder.empty())
        return recovery;
    for (const LockedAttempt& attempt : lockLeftovers(settings.installFolder))
        putRight(settings, attempt.layout);
    return recovery;
}

void settleReleaseTrial(UpdateRecovery& recovery, const std::vector<std::string>& arguments)
{
    const UpdateSettings& settings = recovery.settings;
    const std::string& install = settings.installFolder;
    if (install.empty())
        return;
    std::vector<LockedAttempt> attempts = lockLeftovers(install);
    recovery.trial = joinReleaseTrial(install, hasArgument(arguments, kUpdatedFlag));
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
        if (back == GoingBack::NothingToGoBackTo)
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
        removeAttemptFolder(attempt.layout.folder);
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
    if (recovery.settings.installFolder.empty())
        return;
    endReleaseTrial(recovery.settings.installFolder);
    recovery.trial = {};
    // Only the install kept for the trial is left to clear; a start that
    // kept nothing has nothing more to do here.
    if (recovery.keptPrevious)
        recoverInterruptedUpdates(recovery.settings, {});
}

void leaveReleaseTrial(UpdateRecovery& recovery)
{
    // By the trial this process holds: an update it ran may have swapped a
    // newer release, with a trial of its own, in at the install's path.
    withdrawReleaseTry(recovery.trial);
}

bool startClientUpdate(const UpdateRecovery& recovery, int argc, char** argv)
{
    // The install as recovery found it: folders it moved may have taken the
    // executable's own path with them.
    if (!webState.installAside.empty())
        logLine("Update check skipped: ", webState.installAside,
                " lies in an update's folder, not at its install's path.");
    if (recovery.settings.installFolder.empty() || !webState.installAside.empty())
        return false;
    UpdateSettings settings = recovery.settings;
    settings.web = webState.configWeb;
    settings.version = webState.configVersion;
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    return updateInstall(settings, arguments);
}
