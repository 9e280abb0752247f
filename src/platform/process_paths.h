#pragma once

#include <string>
#include <sys/types.h>

// Full path of the running executable; empty when it cannot be read.
std::string executablePath();
// The folder part of a path: everything before its last slash.
std::string folderOfPath(const std::string& path);
bool pathExists(const std::string& path);
// Creates one folder; an existing folder counts as success.
bool makeDirectory(const std::string& path);
// Creates every missing folder of `path` with `mode`; true when it is a folder
// at the end.
bool makeFolders(const std::string& path, mode_t mode = 0755);
bool changeDirectory(const std::string& path);
// A per-user base folder: $<variable> when it holds an absolute path, else
// $HOME/<underHome>; empty when neither is known.
std::string userBaseFolder(const char* variable, const char* underHome);
