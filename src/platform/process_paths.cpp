/*
 * Small helpers over the process and its paths: finding the running executable through /proc,
 * taking the folder part of a path, creating folders, and choosing a per-user base folder from an
 * environment variable or $HOME.
 */
#include "platform/process_paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

std::string executablePath()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink does not add a terminating NUL, and a length that fills the whole buffer may have
    // been cut short, so that case is refused.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(buffer)))
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string folderOfPath(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool pathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool makeDirectory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool makeFolders(const std::string& path, mode_t mode)
{
    // The search starts at index 1 so a leading slash is not treated as a step: "/a/b/c" creates
    // "/a" and then "/a/b" in this loop, and the full path below it; only the final check decides
    // the result.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), mode);
    ::mkdir(path.c_str(), mode);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool changeDirectory(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::string userBaseFolder(const char* variable, const char* underHome)
{
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + underHome;
    return {};
}
