#pragma once

#include <functional>
#include <string>

// What a test may do to a swap: refuse the one-step exchange as file systems
// without it do, and see each rename just before it runs: the one-step
// exchange (0), or those of the three-rename way (counted from 0, the
// renames that undo a failure included); false from `beforeRename` makes
// that rename fail as a failing disk would.
struct FolderSwapProbe {
    bool withoutExchange = false;
    std::function<bool(int rename)> beforeRename;
};

// Swaps the names of two folders on one file system, so each path then
// names the other folder. Done in one atomic step where the file system
// allows it, else with three renames that are undone on failure: the first
// folder is parked under `parkedFolderName(first)` meanwhile. Between those
// renames each path names nothing for a moment, so the three renames are
// used only where nobody else can create an entry beside either folder (see
// threeRenamesAreSafe). False, with an English reason, leaves both as they
// were unless an undoing rename failed too (or the process ended part way);
// a start's recovery then looks under the parked name.
bool exchangeFolders(const std::string& first, const std::string& second, std::string& error,
                     const FolderSwapProbe* probe = nullptr);

// Whether the three-rename way may swap `first` and `second`: the folders
// that hold them let nobody but this user and root create entries (one
// others can write to, sticky or not, or another user's, would let them
// take a name while it names nothing). False with an English reason.
bool threeRenamesAreSafe(const std::string& first, const std::string& second, std::string& reason);

// What a look at whether a swap can be made found.
enum class SwapCheck {
    Works,   // it can be made
    NotHere, // it can't be made where the folders lie, for as long as they lie there
    Unknown, // the look itself failed (a folder it needs, a failing disk): it says nothing either way
};

// Whether exchangeFolders could swap `folder` with one made in `scratch`, a
// private folder on the same file system beside it: two fresh folders in
// `scratch` are exchanged in one step to learn whether the file system can,
// and where it can't the three renames must be safe. An English reason
// unless it Works; nothing is left in `scratch`.
SwapCheck canSwapFolder(const std::string& folder, const std::string& scratch, std::string& reason,
                        const FolderSwapProbe* probe = nullptr);

// Whether `path` (a folder or a link) can be renamed to `target`, a name in
// a private folder of this user's on the same file system, as a swap would
// move it. The rename is tried onto a folder made at `target` that holds a
// folder, which the kernel refuses (ENOTEMPTY or EEXIST, EISDIR for a link)
// only after every check the real rename meets: write access, a sticky
// folder's owners, a mount point or another file system at `path`. Should a
// file system do the rename all the same, it is undone at once, and
// `target` should be a name whose contents recovery puts back; what a stop
// part way leaves there is folders that hold nothing. Nothing is left at
// `target`. NotHere for a refusal that lasts (a mount point, another file
// system, permissions, a read-only file system), Unknown for any other
// failure; an English reason unless it Works.
SwapCheck canRenameTo(const std::string& path, const std::string& target, std::string& reason);

// Where the three-rename way parks `first`: beside it, in the same folder.
std::string parkedFolderName(const std::string& first);

// Whether this user may replace `folder` by renaming: it and the folder that
// holds it must both be writable.
bool canReplaceFolder(const std::string& folder);
