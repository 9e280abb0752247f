#include "web/runtime_environment.h"

#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"
#include "platform/single_instance.h"
#include "web/update_attempt.h"
#include "web/url_scheme.h"
#include "web/web_state.h"

#include <fstream>
#include <string>

namespace {

// Trailing carriage returns, blanks and slashes never belong to a value.
void trimLineEnd(std::string& line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '/'))
        line.pop_back();
}

// A fresh private temporary folder, for this run only, after `line`, which
// says why no other folder is used.
std::string keepFilesInATemporaryFolder(const std::string& line)
{
    std::string refused;
    std::string temporary = makePrivateFolder(temporaryFolder() + "/zorv-client-XXXXXX", refused);
    if (!temporary.empty() && useRuntimeFolder(temporary, 0, refused))
        return line + " Using " + temporary + " instead.";
    webState.runtimeFolder.clear();
    webState.runtimeFolderDescriptor.reset();
    return line + " Using no folder instead: " + refused;
}

}

bool useRuntimeFolder(const std::string& path, mode_t createMode, std::string& reason)
{
    OwnedDescriptor folder = openKeptFolder(path, createMode, reason);
    if (!folder.valid())
        return false;
    webState.runtimeFolder = path;
    webState.runtimeFolderDescriptor = std::move(folder);
    return true;
}

std::string chooseRuntimeFolder()
{
    std::string reason;
    const std::string working = kWorkingRuntimeFolder;
    // Not the user's own folder either: what this run keeps there would be
    // read by later starts in place of the player's files.
    if (!webState.runtimeFolderAway.empty())
        return keepFilesInATemporaryFolder("WARNING: Not keeping the client's files in " + working
                                           + ": the player's own are still in " + webState.runtimeFolderAway
                                           + ", where an update left them; a later start brings them back.");
    if (!webState.installAside.empty())
        reason = webState.installAside + " lies in an update's folder, which a later start moves or removes.";
    else if (folderKeptByUser(".", reason) && useRuntimeFolder(working, 0755, reason))
        return {};

    // Each folder refused says why, so a player whose files start over at
    // every start can see what to put right.
    std::string line = "WARNING: Not keeping the client's files in " + working + ": " + reason;
    std::string base = userBaseFolder("XDG_STATE_HOME", ".local/state");
    std::string own = base + "/zorv/client";
    std::string refused;
    if (!base.empty() && useRuntimeFolder(own, 0700, refused))
        return line + " Using " + own + " instead.";
    line += base.empty() ? " There is no home folder." : " Not using " + own + " either: " + refused;
    return keepFilesInATemporaryFolder(line);
}

FileInFolder oneClientLockFile()
{
    if (webState.runtimeFolderAway.empty())
        return singleInstanceLockPath(webState.runtimeFolder, webState.runtimeFolderDescriptor.get());
    std::string awayAt = folderOfPath(webState.runtimeFolderAway) + "/" + kWorkingRuntimeFolder;
    return singleInstanceLockPathWhileAway(kWorkingRuntimeFolder, awayAt);
}

FileInFolder runtimeFile(const std::string& name)
{
    if (webState.runtimeFolder.empty())
        return {};
    std::string shown = webState.runtimeFolder + "/" + name;
    if (!webState.runtimeFolderDescriptor.valid())
        return shown;
    return {webState.runtimeFolderDescriptor.get(), name, shown};
}

void readConfigFile(const char* path)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        trimLineEnd(line);
        if (line.size() >= 4 && line.compare(0, 4, "web=") == 0)
            webState.configWeb = line.substr(4);
        else if (line.size() >= 8 && line.compare(0, 8, "version=") == 0)
            webState.configVersion = line.substr(8);
    }
}

namespace {

std::string installFolderOfClient(const std::string& exe)
{
    if (exe.empty())
        return {};
    std::string folder = folderOfPath(exe);
    return pathExists(folder + "/shaders/vertex.glsl") ? folder : std::string();
}

} // namespace

std::string installFolderOfClient()
{
    return installFolderOfClient(executablePath());
}

void prepareRuntimeEnvironment()
{
    prepareRuntimeEnvironmentFor(executablePath());
}

void prepareRuntimeEnvironmentFor(const std::string& exe)
{
    std::string folder = installFolderOfClient(exe);
    if (folder.empty())
        return;

    webState.installed = true;
    changeDirectory(folder);
    // Links the website opens must keep working: only an install at its own
    // path is registered, never one an update has put aside. Nor does one
    // put aside get a runtime folder, which would hold its update's folder
    // back from being removed, or be carried into the install.
    if (liesInUpdateAttempt(folder)) {
        webState.installAside = folder;
        logLine("Not registering the zorv scheme for ", exe,
                ": it lies in an update's folder, not at its install's path.");
    } else {
        if (webState.runtimeFolderAway.empty()) {
            makeDirectory("runtime");
            makeDirectory("runtime/client");
        }
        registerUrlScheme(exe);
    }

    readConfigFile("zorv.cfg");
    if (!webState.configWeb.empty())
        copyToBuffer(webState.webBase, webState.configWeb);
}
