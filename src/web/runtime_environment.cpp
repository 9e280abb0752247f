#include "web/runtime_environment.h"

#include "platform/private_files.h"
#include "platform/process_paths.h"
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
    if (folderKeptByUser(".", reason) && useRuntimeFolder(working, 0755, reason))
        return {};

    std::string own = userBaseFolder("XDG_STATE_HOME", ".local/state");
    std::string ignored;
    if (own.empty() || !useRuntimeFolder(own + "/zorv/client", 0700, ignored)) {
        own = makePrivateFolder(temporaryFolder() + "/zorv-client-XXXXXX", ignored);
        if (own.empty() || !useRuntimeFolder(own, 0, ignored)) {
            own.clear();
            webState.runtimeFolder.clear();
            webState.runtimeFolderDescriptor.reset();
        }
    } else {
        own += "/zorv/client";
    }
    return "WARNING: Not keeping the client's files in " + working + ": " + reason + " Using "
        + (own.empty() ? std::string("no folder") : own) + " instead.";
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

std::string installFolderOfClient()
{
    std::string exe = executablePath();
    if (exe.empty())
        return {};
    std::string folder = folderOfPath(exe);
    return pathExists(folder + "/shaders/vertex.glsl") ? folder : std::string();
}

void prepareRuntimeEnvironment()
{
    std::string exe = executablePath();
    std::string folder = installFolderOfClient();
    if (folder.empty())
        return;

    webState.installed = true;
    changeDirectory(folder);
    makeDirectory("runtime");
    makeDirectory("runtime/client");
    registerUrlScheme(exe);

    readConfigFile("zorv.cfg");
    if (!webState.configWeb.empty())
        copyToBuffer(webState.webBase, webState.configWeb);
}
