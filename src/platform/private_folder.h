#pragma once

#include <string>

// The system's temporary folder: $TMPDIR when it names an absolute path,
// else /tmp.
std::string temporaryFolder();

// Creates a new folder only this user can enter (0700) from `pattern`, whose
// last six characters must be "XXXXXX"; they become a unique, unguessable
// name. Returns the folder's path, or "" with an English reason in `error`.
std::string makePrivateFolder(const std::string& pattern, std::string& error);
