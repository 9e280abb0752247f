#include "platform/desktop_integration.h"

#include "platform/launch_program.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool environmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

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

// Runs a dialog program and waits for the user to close it; false when it
// could not be run.
bool runDialog(const std::vector<std::string>& args)
{
    pid_t pid = 0;
    if (!startProgram(args, pid))
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // 127 is the shell convention for "could not run"; any other exit means
    // the user saw the box.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

}

//-----------------------------------------------------------------------------
// [SECTION] The desktop and its user
//-----------------------------------------------------------------------------

bool desktopIntegrationAllowed()
{
    const char* off = std::getenv("ZORV_NO_DESKTOP");
    return !off || off[0] == '\0' || std::strcmp(off, "0") == 0;
}

bool displayAvailable()
{
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

bool displayCanBeOpened(std::string& reason)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || *name == '\0') {
        reason = "The DISPLAY environment variable is missing.";
        return false;
    }
    Display* display = XOpenDisplay(name);
    if (!display) {
        reason = std::string("The display ") + name + " can't be opened.";
        return false;
    }
    XCloseDisplay(display);
    return true;
}

std::string userMessagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0')
            return value;
    }
    return {};
}

//-----------------------------------------------------------------------------
// [SECTION] The error box
//-----------------------------------------------------------------------------

void showErrorBox(const std::string& caption, const std::string& text)
{
    if (!displayAvailable() || !desktopIntegrationAllowed())
        return;

    // Each candidate gets the text as a plain argument, never through a shell.
    if (runDialog({"zenity", "--error", "--title", caption, "--text", text, "--no-markup"}))
        return;
    if (runDialog({"kdialog", "--title", caption, "--error", text}))
        return;
    runDialog({"xmessage", "-center", "-title", caption, text});
}

//-----------------------------------------------------------------------------
// [SECTION] Default handlers
//-----------------------------------------------------------------------------

std::string handlerEntryPath(const std::string& fileName)
{
    std::string home = userBaseFolder("XDG_DATA_HOME", ".local/share");
    return home.empty() ? std::string() : home + "/applications/" + fileName;
}

std::string handlerEntryText(const HandlerEntry& entry)
{
    return std::string("[Desktop Entry]\n")
        + "Type=Application\n"
          "Name=" + entry.displayName + "\n"
        + "Exec=" + quotedExecArgument(entry.executablePath) + " %u\n"
        + "MimeType=" + entry.mimeType + ";\n"
        + "NoDisplay=true\n"
          "Terminal=false\n";
}

bool installHandlerEntry(const HandlerEntry& entry)
{
    std::string path = handlerEntryPath(entry.fileName);
    if (path.empty())
        return false;
    makeFolders(path.substr(0, path.find_last_of('/')));
    std::string error;
    if (!writeFileAtomically(path, handlerEntryText(entry), 0644, error))
        return false;

    if (!desktopIntegrationAllowed() || findProgram("xdg-mime").empty())
        return true;
    return launchDetached({"xdg-mime", "default", entry.fileName, entry.mimeType});
}

//-----------------------------------------------------------------------------
// [SECTION] Opening addresses
//-----------------------------------------------------------------------------

bool startUrlOpener(const std::string& url)
{
    return launchDetached({"xdg-open", url});
}
