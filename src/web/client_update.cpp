#include "web/client_update.h"

#include "graphics/window.h"
#include "platform/client_handover.h"
#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"
#include "platform/release_trial.h"
#include "platform/single_instance.h"
#include "platform/splash_window.h"
#include "web/command_line.h"
#include "web/json_fields.h"
#include "web/package_signature.h"
#include "web/package_unpack.h"
#include "web/refused_update.h"
#include "web/update_attempt.h"
#include "web/update_recovery.h"
#include "web/web_address.h"
#include "web/web_state.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxSignatureBytes = 1024;
constexpr auto kWaitStep = std::chrono::milliseconds(30);
constexpr float kSplashStart = 0.05f;
constexpr float kSplashGoal = 0.9f;

constexpr SplashTexts kEnglishSplash {"Updating ZORV...", "Downloading the latest version."};
constexpr SplashTexts kVietnameseSplash {"Đang cập nhật ZORV...", "Đang tải bản mới nhất."};

// One attempt's private folder beside the install, locked for as long as
// the attempt runs so that another client's recovery leaves it alone, and
// removed when the attempt is over.
class AttemptFolder {
public:
    AttemptFolder(const UpdateSettings& settings, std::string& error) : settings_(settings)
    {
        const std::string& installFolder = settings.installFolder;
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
            removeAttemptFolder(settings_, path_);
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
    const UpdateSettings& settings_;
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
    settings->reach(UpdateStep::Downloaded);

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
    settings->reach(UpdateStep::Unpacked);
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

// Whether the swap can be made where the install lies, looked at before
// anything is downloaded: the file system's one-step exchange or the safety
// of three renames, then the renames the swap makes, tried where it will
// make them: the install into the attempt's folder, and the user's runtime
// folder into the unpacked package. A mount point, another user's install
// in a sticky folder, a folder that can't be written: where they fail, every
// later swap would fail the same way.
SwapCheck checkSwap(const UpdateSettings& settings, const AttemptFolder& attempt, std::string& error)
{
    const std::string& install = settings.installFolder;
    const std::string staging = attempt.install();
    auto tryRename = [&](const std::string& path, const std::string& target) {
        if (!settings.allows("try renaming " + path)) {
            error = "Could not try renaming " + path + ": " + std::strerror(errno);
            return SwapCheck::Unknown;
        }
        return canRenameTo(path, target, error);
    };
    SwapCheck check = canSwapFolder(install, attempt.path(), error, &settings.folderSwap);
    if (check == SwapCheck::Works)
        check = tryRename(install, staging);
    struct stat runtime {};
    if (check != SwapCheck::Works || ::lstat((install + "/" + kRuntimeFolder).c_str(), &runtime) != 0)
        return check;
    if (!makeDirectory(staging)) {
        error = "Could not create " + staging + ".";
        return SwapCheck::Unknown;
    }
    check = tryRename(install + "/" + kRuntimeFolder, staging + "/" + kRuntimeFolder);
    ::rmdir(staging.c_str());
    return check;
}

// The new install keeps the access the previous one had (the attempt's
// folder was made private).
void copyFolderMode(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (::stat(from.c_str(), &info) == 0)
        ::chmod(to.c_str(), info.st_mode & 07777);
}

// Swaps the unpacked package in, on trial, and starts it, keeping the
// previous install until the new client has reported. True when this
// process must end; `cannotRunHere` then holds why, when the new client
// could not open its window and this one can't either.
bool swapAndStart(const UpdateSettings& settings, AttemptFolder& attempt, const std::string& version,
                  const std::vector<std::string>& arguments, std::optional<SplashWindow>& splash, std::string& error,
                  std::string& cannotRunHere)
{
    const std::string& install = settings.installFolder;
    const std::string staging = attempt.install();
    copyFolderMode(install, staging);
    if (!startReleaseTrial(staging, version, error))
        return false;
    if (!swapCarryingRuntime(settings, staging, UpdateStep::RuntimeMoved, error))
        return false;
    settings.reach(UpdateStep::Swapped);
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
    settings.reach(UpdateStep::ClientStarted);
    // The new client has the log files too; both append, so lines from here
    // follow its own.
    std::string reason;
    switch (waitForClientStart(client, &reason)) {
    case ClientStart::Started:
        endReleaseTrial(install);
        return true;
    case ClientStart::EndedEarly:
        // Closed while it started, or ended by a signal from outside before
        // it could take its try back: not a failure, the next start tries
        // again.
        withdrawEndedTry(install, version);
        attempt.keep();
        return true;
    case ClientStart::CannotRunHere: {
        // Its word alone clears it of nothing: a release whose own window
        // code fails says the same. This client runs wherever the window it
        // needs can be made, so it makes that window itself: only where it
        // can't either is the place at fault, and the release is left, on
        // trial, for a start that can run it, this start ending as one
        // without an update would, saying why.
        std::string here;
        if (!clientWindowCanBeMade(here)) {
            logLine("Update: ZORV ", version, " can't run here, as no client can: ", here,
                    "; it stays in place, on trial, for a start that can run it.");
            attempt.keep();
            cannotRunHere = here;
            return true;
        }
        logLine("Update: ZORV ", version, " said it can't run here (", reason,
                "), but its window can be opened here: the release is at fault.");
        break;
    }
    case ClientStart::Abandoned:
        // It runs on unwatched and ends the trial itself.
        attempt.keep();
        return true;
    case ClientStart::Failed:
        break;
    }
    logGoingBack(version);
    if (settings.allows("remember " + version + " as refused"))
        rememberRefused(version, RefusalReason::EndedBeforeStart);
    if (settings.allows("note the failed trial of " + install))
        noteReleaseFailed(install);
    if (!putPreviousInstallBack(settings, staging)) {
        attempt.keep();
        return true;
    }
    // The install put back is this process's own: should its client not
    // start, this one runs on as it.
    return handOverToInstallPutBack(settings, arguments, error);
}

}

SplashTexts splashTextsFor(const std::string& locale)
{
    return locale.compare(0, 2, "vi") == 0 ? kVietnameseSplash : kEnglishSplash;
}

bool updateInstall(const UpdateSettings& settings, const std::vector<std::string>& arguments,
                   std::string* cannotRunHere)
{
    if (settings.web.empty() || settings.version.empty() || startedByUpdater(arguments))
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
        logLine("Update check: ZORV ", version, " ", refusalLogged(*refused), "; it is not fetched again yet.");
        return false;
    }
    if (!canReplaceFolder(settings.installFolder)) {
        logLine("ZORV ", version, " is available; ", settings.installFolder,
                " is not writable, so the system's package manager updates it.");
        return false;
    }
    std::string error;
    // Where no window can be opened (a remote shell, a start before the
    // desktop), the release's client could not start any more than this
    // one: nothing is fetched, and this start goes on to say why it ends.
    if (!displayCanBeOpened(error)) {
        logLine("ZORV ", version, " is available, but it is not fetched: no window can be opened here. ", error);
        return false;
    }

    AttemptFolder attempt(settings, error);
    if (!attempt.made()) {
        logLine("Update not installed: ", error);
        return false;
    }
    // Known before the download, so that an install that can't be swapped
    // costs no download at every start; and remembered, so that the next
    // starts don't even try for a while. A look that failed itself says
    // nothing of the install: the next start looks again.
    switch (checkSwap(settings, attempt, error)) {
    case SwapCheck::Works:
        break;
    case SwapCheck::NotHere:
        logLine("ZORV ", version, " is available, but this install is kept as it is: ", error);
        rememberRefused(version, RefusalReason::CannotSwapHere);
        return false;
    case SwapCheck::Unknown:
        logLine("Update not installed: ", error);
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
    std::string notHere;
    if (!prepared.ok)
        error = prepared.error;
    else if (cancelledNow(cancelled))
        error = "The update was cancelled.";
    else
        mustEnd = swapAndStart(settings, attempt, version, arguments, splash, error, notHere);
    if (!mustEnd)
        logLine("Update not installed: ", error);
    if (cannotRunHere)
        *cannotRunHere = notHere;
    return mustEnd;
}

bool startClientUpdate(const UpdateRecovery& recovery, int argc, char** argv, std::string& cannotRunHere)
{
    // The install as recovery found it: folders it moved may have taken the
    // executable's own path with them.
    if (!webState.installAside.empty())
        logLine("Update check skipped: ", webState.installAside,
                " lies in an update's folder, not at its install's path.");
    if (recovery.settings.installFolder.empty() || !webState.installAside.empty())
        return false;
    // The refusals the check heeds are kept among the player's files, and
    // an update would move the install while they are away.
    if (!webState.runtimeFolderAway.empty()) {
        logLine("Update check skipped: the client's own files are still in ", webState.runtimeFolderAway, ".");
        return false;
    }
    UpdateSettings settings = recovery.settings;
    settings.web = webState.configWeb;
    settings.version = webState.configVersion;
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    return updateInstall(settings, arguments, &cannotRunHere);
}
