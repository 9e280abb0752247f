#pragma once

#include <string>

// Swaps the names of two folders on one file system, so each path then
// names the other folder. Done in one atomic step where the file system
// allows it, else with three renames that are undone on failure. False, with
// an English reason, leaves both as they were.
bool exchangeFolders(const std::string& first, const std::string& second, std::string& error);

// Whether this user may replace `folder` by renaming: it and the folder that
// holds it must both be writable.
bool canReplaceFolder(const std::string& folder);
