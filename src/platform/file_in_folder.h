#pragma once

#include <fcntl.h>
#include <string>
#include <utility>

// One file named inside a folder the process holds open. Opening, renaming
// and removing it go through the folder's descriptor (openat, renameat,
// unlinkat), so whatever the folder's path names later (a step renamed or
// swapped for another folder) changes nothing. A plain path converts to a
// file named from the working folder (AT_FDCWD), opened as open() would.
struct FileInFolder {
    int folder = AT_FDCWD; // lent by whoever holds the folder open
    std::string name;      // inside `folder`
    std::string shown;     // the path as messages give it

    FileInFolder() = default;
    FileInFolder(std::string path) : name(path), shown(std::move(path)) { }
    FileInFolder(const char* path) : FileInFolder(std::string(path)) { }
    FileInFolder(int heldFolder, std::string nameInFolder, std::string shownPath)
        : folder(heldFolder), name(std::move(nameInFolder)), shown(std::move(shownPath))
    {
    }

    // No file at all: every read finds nothing and every write fails.
    bool empty() const { return name.empty(); }
};
