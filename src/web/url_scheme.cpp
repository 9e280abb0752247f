#include "web/url_scheme.h"

#include "platform/launch_program.h"
#include "platform/private_file.h"
#include "platform/process_paths.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kEntryName = "zorv-client.desktop";
constexpr const char* kSchemeType = "x-scheme-handler/zorv";

// The Exec key is a string value holding a quoted command line: inside the
// quotes ", `, $ and \ take a backslash and % doubles; the value as a whole
// then escapes its own backslashes and control characters.
std::string quotedExecArgument(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';

    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

std::string dataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return {};
}

void makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        makeDirectory(path.substr(0, slash));
    makeDirectory(path);
}

}

std::string desktopEntryPath()
{
    std::string home = dataHome();
    return home.empty() ? std::string() : home + "/applications/" + kEntryName;
}

std::string desktopEntryText(const std::string& executablePath)
{
    return std::string("[Desktop Entry]\n")
        + "Type=Application\n"
          "Name=ZORV Client\n"
          "Exec=" + quotedExecArgument(executablePath) + " %u\n"
        + "MimeType=" + kSchemeType + ";\n"
        + "NoDisplay=true\n"
          "Terminal=false\n";
}

bool registerUrlScheme(const std::string& executablePath)
{
    std::string path = desktopEntryPath();
    if (path.empty())
        return false;
    makeFolders(path.substr(0, path.find_last_of('/')));
    std::string error;
    if (!writeFileAtomically(path, desktopEntryText(executablePath), 0644, error))
        return false;

    // Changing the desktop's default handler is left out of CI runs.
    const char* ci = std::getenv("CI");
    if ((ci && std::strcmp(ci, "true") == 0) || findProgram("xdg-mime").empty())
        return true;
    return launchDetached({"xdg-mime", "default", kEntryName, kSchemeType});
}
