/*
 * Swaps two folders by name, trying the kernel's one-step exchange (renameat2 with
 * RENAME_EXCHANGE) first and falling back to three plain renames through a parked name beside the
 * first folder. The fallback is used only when the exchange is unsupported and both folders'
 * holding folders pass threeRenamesAreSafe. canSwapFolder and canRenameTo try the needed
 * operations on throwaway folders in a scratch folder beforehand and answer Works, NotHere (a
 * lasting refusal) or Unknown. A FolderSwapProbe lets callers force the fallback and fail any
 * rename by its index, counted from 0.
 */
#include "platform/folder_swap.h"

#include "platform/owned_descriptor.h"
#include "platform/private_files.h"
#include "platform/process_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withCause(const std::string& what)
{
    // Reads errno at call time, so callers keep or restore errno before any cleanup call that may
    // change it.
    return what + ": " + std::strerror(errno);
}

// The renames of the three-rename way, each shown to the probe first.
class Renames {
public:
    explicit Renames(const FolderSwapProbe* probe) : probe_(probe) { }

    bool move(const std::string& from, const std::string& to)
    {
        // Indexes count from 0 per Renames object, so the probe can refuse the first, second or
        // third rename of a fallback swap.
        int index = count_++;
        if (probe_ && probe_->beforeRename && !probe_->beforeRename(index)) {
            // EIO stands in for a real failure so callers build their message with withCause as
            // usual.
            errno = EIO;
            return false;
        }
        return ::rename(from.c_str(), to.c_str()) == 0;
    }

private:
    const FolderSwapProbe* probe_;
    int count_ = 0;
};

// The one-step exchange; false with errno set when it did not happen.
bool exchangeInOneStep(const std::string& first, const std::string& second, const FolderSwapProbe* probe)
{
    if (probe && probe->withoutExchange) {
        // EINVAL is one of the errors exchangeUnsupported accepts, so a probe with withoutExchange
        // drives callers into the three-rename path.
        errno = EINVAL;
        return false;
    }
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

// The file system has no one-step exchange.
bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS;
}

}

std::string parkedFolderName(const std::string& first)
{
    return first + ".swap";
}

bool threeRenamesAreSafe(const std::string& first, const std::string& second, std::string& reason)
{
    for (const std::string& path : {first, second}) {
        // A bare name such as "data" lives in the working folder, hence ".".
        std::string holder = path.find('/') == std::string::npos ? "." : folderOfPath(path);
        OwnedDescriptor folder(::open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::string refusal;
        if (!folder.valid())
            refusal = withCause("Could not open " + holder);
        else if (!folderKeptByUser(folder.get(), holder, refusal))
            refusal += " Others could take the name " + path
                + " while a swap without a one-step exchange leaves it free.";
        if (!refusal.empty()) {
            reason = refusal;
            return false;
        }
    }
    return true;
}

SwapCheck canSwapFolder(const std::string& folder, const std::string& scratch, std::string& reason,
                        const FolderSwapProbe* probe)
{
    const std::string one = scratch + "/swap-probe-1", other = scratch + "/swap-probe-2";
    if (::mkdir(one.c_str(), 0700) != 0 || ::mkdir(other.c_str(), 0700) != 0) {
        reason = withCause("Could not make a folder in " + scratch);
        ::rmdir(one.c_str());
        // When the first mkdir succeeded and the second failed, the rmdir above removes the
        // leftover; otherwise it fails with no effect.
        return SwapCheck::Unknown;
    }
    bool exchanged = exchangeInOneStep(one, other, probe);
    // Saved before the rmdir calls, which may overwrite errno.
    int failure = errno;
    ::rmdir(one.c_str());
    ::rmdir(other.c_str());
    // Any other failure is the swap's own to report.
    if (exchanged || !exchangeUnsupported(failure))
        return SwapCheck::Works;
    // The fallback would park under scratch + "/swap", so that is the second name checked.
    return threeRenamesAreSafe(folder, scratch + "/swap", reason) ? SwapCheck::Works : SwapCheck::NotHere;
}

SwapCheck canRenameTo(const std::string& path, const std::string& target, std::string& reason)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        reason = withCause("Could not look at " + path);
        return SwapCheck::Unknown;
    }
    // An empty folder fills it: what a stop part way leaves holds nothing, and
    // recovery removes folders that hold nothing.
    const std::string filler = target + "/filler";
    // A rename onto a non-empty folder must fail, so success means the file system replaced it; a
    // failure caused only by the filler shows the rename itself is allowed.
    if (::mkdir(target.c_str(), 0700) != 0 || ::mkdir(filler.c_str(), 0700) != 0) {
        reason = withCause("Could not make " + filler);
        ::rmdir(target.c_str());
        return SwapCheck::Unknown;
    }
    bool renamed = ::rename(path.c_str(), target.c_str()) == 0;
    int failure = errno;
    if (renamed) {
        // The file system replaced a folder that holds one: put it back.
        if (::rename(target.c_str(), path.c_str()) != 0) {
            reason = withCause("Could not put " + path + " back from " + target);
            return SwapCheck::Unknown;
        }
        return SwapCheck::Works;
    }
    ::rmdir(filler.c_str());
    ::rmdir(target.c_str());
    bool refusedForTheFillerOnly
        = failure == ENOTEMPTY || failure == EEXIST || (failure == EISDIR && !S_ISDIR(info.st_mode));
    if (refusedForTheFillerOnly)
        return SwapCheck::Works;
    // Restored because the rmdir calls above may have changed errno before withCause reads it.
    errno = failure;
    reason = withCause("Could not move " + path);
    // These errors come from the mount or permissions and would recur on a real swap; anything
    // else may be passing.
    bool lasting = failure == EBUSY || failure == EXDEV || failure == EPERM || failure == EACCES || failure == EROFS;
    return lasting ? SwapCheck::NotHere : SwapCheck::Unknown;
}

bool exchangeFolders(const std::string& first, const std::string& second, std::string& error,
                     const FolderSwapProbe* probe)
{
    bool oneStep = !(probe && probe->withoutExchange);
    if (oneStep && probe && probe->beforeRename && !probe->beforeRename(0)) {
        errno = EIO;
        error = withCause("Could not swap " + first + " and " + second);
        return false;
    }
    if (exchangeInOneStep(first, second, probe))
        return true;
    if (!exchangeUnsupported(errno)) {
        error = withCause("Could not swap " + first + " and " + second);
        return false;
    }
    std::string unsafe;
    if (!threeRenamesAreSafe(first, second, unsafe)) {
        error = "Not swapping " + first + " and " + second + ": the file system has no one-step exchange, and "
            + unsafe;
        return false;
    }
    // The file system can't swap in one step: park the first folder under a
    // name beside it, then move each into place. Between the second and the
    // third rename `second` names nothing.
    std::string parked = parkedFolderName(first);
    Renames renames(probe);
    if (!renames.move(first, parked)) {
        error = withCause("Could not rename " + first);
        return false;
    }
    if (!renames.move(second, first)) {
        error = withCause("Could not rename " + second);
        // Puts the first folder back, leaving both names as they were.
        renames.move(parked, first);
        return false;
    }
    if (!renames.move(parked, second)) {
        error = withCause("Could not rename " + parked);
        // With first = A and second = B, undoes B→A and then A.swap→A, in that order, because A
        // must be free before A.swap can return.
        if (renames.move(first, second))
            renames.move(parked, first);
        return false;
    }
    return true;
}

bool canReplaceFolder(const std::string& folder)
{
    // Renaming a folder needs write and search rights on its parent; changing its entries needs
    // them on the folder itself.
    return ::access(folder.c_str(), W_OK | X_OK) == 0
        && ::access(folderOfPath(folder).c_str(), W_OK | X_OK) == 0;
}
