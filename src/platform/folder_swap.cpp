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

// The renames of the three-rename way, each shown to the probe first.
class Renames {
public:
    explicit Renames(const FolderSwapProbe* probe) : probe_(probe) { }

    bool move(const std::string& from, const std::string& to)
    {
        int index = count_++;
        if (probe_ && probe_->beforeRename && !probe_->beforeRename(index)) {
            errno = EIO;
            return false;
        }
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

private:
    const FolderSwapProbe* probe_;
    int count_ = 0;
};

}

std::string parkedFolderName(const std::string& first)
{
    return first + ".swap";
}

bool exchangeFolders(const std::string& first, const std::string& second, std::string& error,
                     const FolderSwapProbe* probe)
{
    bool exchanged = false;
    if (probe && probe->withoutExchange)
        errno = EINVAL;
    else
        exchanged = ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
    if (exchanged)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = reason("Could not swap " + first + " and " + second);
        return false;
    }
    // The file system can't swap in one step: park the first folder under a
    // name beside it, then move each into place. Between the second and the
    // third rename `second` names nothing.
    std::string parked = parkedFolderName(first);
    Renames renames(probe);
    if (!renames.move(first, parked)) {
        error = reason("Could not rename " + first);
        return false;
    }
    if (!renames.move(second, first)) {
        error = reason("Could not rename " + second);
        renames.move(parked, first);
        return false;
    }
    if (!renames.move(parked, second)) {
        error = reason("Could not rename " + parked);
        if (renames.move(first, second))
            renames.move(parked, first);
        return false;
    }
    return true;
}

bool canReplaceFolder(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0
        && ::access(folderOfPath(folder).c_str(), W_OK | X_OK) == 0;
}
