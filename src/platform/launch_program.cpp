/*
 * Starts other programs without a shell. startProgram resolves a bare name through findProgram's
 * absolute PATH entries, builds a null-ended argument array that points into argv's strings, and
 * spawns with the current environment and StartedProgramAttributes. launchDetached starts the same
 * way, then hands the child's id to a detached thread that waits on it, so the child is reaped
 * without blocking the caller.
 */
#include "platform/launch_program.h"

#include "platform/write_signals.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

bool startProgram(const std::vector<std::string>& argv, pid_t& pid)
{
    if (argv.empty() || argv[0].empty())
        return false;
    // posix_spawnp would search PATH's empty and relative entries too.
    std::string program = argv[0].find('/') == std::string::npos ? findProgram(argv[0]) : argv[0];
    if (program.empty())
        return false;
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    StartedProgramAttributes attributes;
    return ::posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), arguments.data(), environ) == 0;
}

bool launchDetached(const std::vector<std::string>& argv)
{
    pid_t pid = -1;
    if (!startProgram(argv, pid))
        return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos)
        return {};
    std::string folders = path;
    size_t start = 0;
    // The `<=` lets a trailing ':' give one last, empty entry, which is then skipped: "/bin:"
    // yields "/bin", then "".
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            std::string candidate = folder + "/" + name;
            struct stat info {};
            // A folder or a non-executable file with this name is passed over, and the search goes
            // on to the next entry.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}
