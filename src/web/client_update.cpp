#include "web/client_update.h"

#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "platform/folder_swap.h"
#include "platform/launch_program.h"
#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"
#include "platform/splash_window.h"
#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/package_signature.h"
#include "web/package_unpack.h"
#include "web/web_address.h"
#include "web/web_state.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxVersionBytes = 64;
constexpr size_t kMaxSignatureBytes = 1024;
constexpr auto kWaitStep = std::chrono::milliseconds(30);
constexpr float kSplashStart = 0.05f;
constexpr float kSplashGoal = 0.9f;
constexpr const char* kUpdatedFlag = "--updated";

constexpr SplashTexts kEnglishSplash {"Updating ZORV...", "Downloading the latest version."};
constexpr SplashTexts kVietnameseSplash {"Đang cập nhật ZORV...", "Đang tải bản mới nhất."};

// A folder removed with everything in it when the object goes, unless it was
// handed on.
struct FolderGuard {
    std::string path;
    ~FolderGuard()
    {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
};

struct Download {
    bool ok = false;
    std::string error;
};

// Runs on the download task: the package, then its signature, each into
// the private folder.
Download downloadPackage(std::string packageUrl, std::string signatureUrl, std::string packagePath, size_t maxBytes,
                         const std::atomic<bool>* cancelled)
{
    Download result;
    result.ok = httpDownloadToFile(packageUrl, packagePath, maxBytes, *cancelled, result.error)
        && httpDownloadToFile(signatureUrl, packagePath + ".sig", kMaxSignatureBytes, *cancelled, result.error);
    return result;
}

bool hasArgument(const std::vector<std::string>& arguments, const char* wanted)
{
    return std::find(arguments.begin(), arguments.end(), wanted) != arguments.end();
}

// Waits for the download while the splash keeps drawing; the player closing
// the splash, or a request to close the client, cancels it.
Download waitForDownload(std::future<Download>& task, std::atomic<bool>& cancelled, SplashWindow* splash)
{
    while (task.wait_for(kWaitStep) != std::future_status::ready) {
        if (splash)
            splash->processPendingMessages();
        if ((splash && splash->closeAsked()) || closeRequested())
            cancelled = true;
    }
    return task.get();
}

// The new install gets the old one's runtime folder (logs, saved sign-in,
// settings); undone by moving it back.
bool moveRuntimeFolder(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code failure;
    if (!fs::exists(from + "/runtime", failure) || fs::exists(to + "/runtime", failure))
        return true;
    fs::rename(from + "/runtime", to + "/runtime", failure);
    if (failure)
        error = "Could not carry the runtime folder over: " + failure.message();
    return !failure;
}

// Unpacks into `staging`, swaps it with the install and starts the new
// client. Any failure leaves the old install in its place.
bool installAndStart(const UpdateSettings& settings, const std::string& packagePath, FolderGuard& stagingFolder,
                     const std::vector<std::string>& arguments, std::optional<SplashWindow>& splash, std::string& error)
{
    const std::string& install = settings.installFolder;
    const std::string staging = stagingFolder.path;
    if (!unpackPackage(packagePath, staging, error))
        return false;
    std::string newClient = staging + "/" + settings.clientName;
    if (::access(newClient.c_str(), X_OK) != 0 || !pathExists(staging + "/shaders/vertex.glsl")) {
        error = "The package holds no client.";
        return false;
    }
    // The folder was made private; the install keeps the access it had.
    struct stat installStat {};
    if (::stat(install.c_str(), &installStat) == 0)
        ::chmod(staging.c_str(), installStat.st_mode & 07777);

    if (!moveRuntimeFolder(install, staging, error))
        return false;
    if (!exchangeFolders(staging, install, error)) {
        std::string ignored;
        moveRuntimeFolder(staging, install, ignored);
        return false;
    }
    // From here `staging` names the previous install, kept until the new
    // client has started.
    splash.reset();
    // The new client starts in its own folder, not in the previous one,
    // which is removed next.
    changeDirectory(install);
    std::vector<std::string> command {install + "/" + settings.clientName, kUpdatedFlag};
    command.insert(command.end(), arguments.begin(), arguments.end());
    if (launchDetached(command))
        return true;

    error = "Could not start the new client.";
    std::string ignored;
    if (exchangeFolders(staging, install, ignored))
        moveRuntimeFolder(staging, install, ignored);
    else
        stagingFolder.path.clear(); // the previous install stays where it is now
    changeDirectory(install);
    return false;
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
    std::string keyPath = settings.installFolder + "/" + kUpdateKeyFile;
    if (!pathExists(keyPath)) {
        logLine("Update check skipped: this install has no ", kUpdateKeyFile, ".");
        return false;
    }

    std::string version = jsonStringField(httpGet(settings.web + "/api/client/version", ""), "version");
    if (version.empty() || version == settings.version)
        return false;
    if (!usableVersionText(version)) {
        logLine("Update check: the website's version text is not usable.");
        return false;
    }
    if (!canReplaceFolder(settings.installFolder)) {
        logLine("ZORV ", version, " is available; ", settings.installFolder,
                " is not writable, so the system's package manager updates it.");
        return false;
    }

    logLine("Updating ZORV from ", settings.version, " to ", version);
    std::fflush(stdout);

    SplashTexts texts = splashTextsFor(userMessagesLocale());
    std::optional<SplashWindow> splash(std::in_place, texts.title, texts.subtitle);
    splash->progress = kSplashStart;
    splash->target = kSplashGoal;

    std::string error;
    FolderGuard download {makePrivateFolder(temporaryFolder() + "/zorv-update-XXXXXX", error)};
    bool started = false;
    if (!download.path.empty()) {
        std::string packagePath = download.path + "/" + kUpdatePackageName;
        std::string downloads = settings.web + "/downloads/" + kUpdatePackageName;
        std::atomic<bool> cancelled {false};
        std::future<Download> task
            = std::async(std::launch::async, downloadPackage, downloads + "?v=" + version,
                         downloads + ".sig?v=" + version, packagePath, settings.maxPackageBytes, &cancelled);
        Download result = waitForDownload(task, cancelled, splash->isOpen() ? &*splash : nullptr);

        std::string signature;
        std::error_code sizeFailure;
        if (!result.ok)
            error = result.error;
        else if (fs::file_size(packagePath, sizeFailure) < kMinPackageBytes || sizeFailure)
            error = "The package is too small to be a client.";
        else if (!readWholeRegularFile(packagePath + ".sig", signature))
            error = "The package's signature could not be read.";
        else if (verifyPackageSignature(packagePath, signature, keyPath, error)) {
            std::string parent = folderOfPath(settings.installFolder);
            std::string name = settings.installFolder.substr(parent.size() == 1 ? 1 : parent.size() + 1);
            FolderGuard staging {makePrivateFolder(parent + "/." + name + ".update-XXXXXX", error)};
            started = !staging.path.empty()
                && installAndStart(settings, packagePath, staging, arguments, splash, error);
        }
    }
    if (!started)
        logLine("Update not installed: ", error);
    return started;
}

bool startClientUpdate(int argc, char** argv)
{
    if (!webState.installed)
        return false;
    UpdateSettings settings;
    std::string exe = executablePath();
    settings.installFolder = folderOfPath(exe);
    settings.clientName = exe.substr(settings.installFolder.size() + 1);
    settings.web = webState.configWeb;
    settings.version = webState.configVersion;
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    return updateInstall(settings, arguments);
}
