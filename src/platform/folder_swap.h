#pragma once

#include <functional>
#include <string>

// What a test may do to a swap: refuse the one-step exchange as file systems
// without it do, and see each rename of the three-rename way just before it
// runs (counted from 0, the renames that undo a failure included); false
// from `beforeRename` makes that rename fail as a failing disk would.
struct FolderSwapProbe {
    bool withoutExchange = false;
    std::function<bool(int rename)> beforeRename;
};

// Swaps the names of two folders on one file system, so each path then
// names the other folder. Done in one atomic step where the file system
// allows it, else with three renames that are undone on failure: the first
// folder is parked under `parkedFolderName(first)` meanwhile. False, with an
// English reason, leaves both as they were unless an undoing rename failed
// too (or the process ended part way); a start's recovery then looks under
// the parked name.
bool exchangeFolders(const std::string& first, const std::string& second, std::string& error,
                     const FolderSwapProbe* probe = nullptr);

// Where the three-rename way parks `first`: beside it, in the same folder.
std::string parkedFolderName(const std::string& first);

// Whether this user may replace `folder` by renaming: it and the folder that
// holds it must both be writable.
bool canReplaceFolder(const std::string& folder);
