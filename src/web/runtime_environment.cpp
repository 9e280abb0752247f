#include "web/runtime_environment.h"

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
