/*
 * Runs a callback in a forked child that has its own private mount namespace, and makes tmpfs or
 * bind mounts there.
 */
#include "support/mount_namespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

int inOwnMountNamespace(const std::function<int()>& body)
{
    pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Marking every mount under / as private keeps the child's new mounts from reaching the
        // parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoMountNamespace);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool mountTmpfsAt(const std::string& folder)
{
    return ::mount("none", folder.c_str(), "tmpfs", 0, "mode=0755") == 0;
}

bool bindOntoItself(const std::string& folder)
{
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
}
