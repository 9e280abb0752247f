#include "platform/message_box.h"

#include "platform/desktop_integration.h"

#include <cerrno>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool runDialog(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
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

void showErrorBox(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (!displayAvailable() || !desktopIntegrationAllowed())
        return;

    // Each candidate gets the text as a plain argument, never through a shell.
    if (runDialog({"zenity", "--error", "--title", caption, "--text", text, "--no-markup"}))
        return;
    if (runDialog({"kdialog", "--title", caption, "--error", text}))
        return;
    runDialog({"xmessage", "-center", "-title", caption, text});
}
