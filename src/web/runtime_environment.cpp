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

std::string chooseRuntimeFolder()
{
    std::string reason;
    bool kept = folderKeptByUser(".", reason);
    const std::string working = kWorkingRuntimeFolder;
    for (size_t slash = 0; kept && slash != std::string::npos;) {
        slash = working.find('/', slash + 1);
        std::string folder = working.substr(0, slash);
        makeDirectory(folder);
        kept = folderKeptByUser(folder, reason);
    }
    if (kept) {
        webState.runtimeFolder = working;
        return {};
    }

    std::string own = userBaseFolder("XDG_STATE_HOME", ".local/state");
    std::string ignored;
    if (own.empty() || !makeFolders(own + "/zorv/client", 0700) || !folderKeptByUser(own + "/zorv/client", ignored))
        own = makePrivateFolder(temporaryFolder() + "/zorv-client-XXXXXX", ignored);
    else
        own += "/zorv/client";
    webState.runtimeFolder = own;
    return "WARNING: Not keeping the client's files in " + working + ": " + reason + " Using "
        + (own.empty() ? std::string("no folder") : own) + " instead.";
}

std::string runtimeFile(const std::string& name)
{
    return webState.runtimeFolder.empty() ? std::string() : webState.runtimeFolder + "/" + name;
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

void prepareRuntimeEnvironment()
{
    std::string exe = executablePath();
    if (exe.empty())
        return;
    std::string folder = folderOfPath(exe);
    if (!pathExists(folder + "/shaders/vertex.glsl"))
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
