#include "platform/folder_swap.h"

#include "platform/process_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string reason(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}

bool exchangeFolders(const std::string& first, const std::string& second, std::string& error)
{
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = reason("Could not swap " + first + " and " + second);
        return false;
    }
    // The file system can't swap in one step: park the first folder under a
    // name beside it, then move each into place.
    std::string parked = first + ".swap";
    if (::rename(first.c_str(), parked.c_str()) != 0) {
        error = reason("Could not rename " + first);
        return false;
    }
    if (::rename(second.c_str(), first.c_str()) != 0) {
        error = reason("Could not rename " + second);
        ::rename(parked.c_str(), first.c_str());
        return false;
    }
    if (::rename(parked.c_str(), second.c_str()) != 0) {
        error = reason("Could not rename " + parked);
        ::rename(first.c_str(), second.c_str());
        ::rename(parked.c_str(), first.c_str());
        return false;
    }
    return true;
}

bool canReplaceFolder(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0
        && ::access(folderOfPath(folder).c_str(), W_OK | X_OK) == 0;
}
