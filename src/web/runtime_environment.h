#pragma once

#include "platform/file_in_folder.h"

#include <string>
#include <sys/types.h>

// The folder the executable lies in when it is an install folder (one with
// shaders/vertex.glsl); "" otherwise.
std::string installFolderOfClient();

// Start-up's step once what interrupted updates left is put right: when the
// executable lies in an install folder, that folder becomes the working
// directory (the only change of it), the runtime folders are created (not
// while the user's are away in an update's folder), the
// "zorv" URL scheme is registered for the user and "zorv.cfg" is read.
void prepareRuntimeEnvironment();
// The same for the executable at `exe`. An install that an update has put
// aside (liesInUpdateAttempt) is noted in webState.installAside; it reads
// its "zorv.cfg", but neither gets runtime folders nor the scheme.
void prepareRuntimeEnvironmentFor(const std::string& exe);

// Keeps kWorkingRuntimeFolder, created when missing, as the runtime folder
// when nobody but this user (or root) can change it, the folder above it or
// the working folder: anyone who could would plant links in place of the
// client's files; never in an install put aside. Otherwise the user's own folder takes its place
// ($XDG_STATE_HOME/zorv/client, else ~/.local/state/zorv/client, else a fresh
// private temporary folder), each step of its path checked as it is opened
// (openKeptFolder, which follows the user's own links). While the user's
// runtime folder is away in an update's folder (webState.runtimeFolderAway),
// nothing is made in its place and the run keeps its files in a fresh
// private temporary folder. The folder chosen is held open from then on.
// Returns the log line that says so and why each folder passed over was
// refused, or "".
std::string chooseRuntimeFolder();

// Makes `path` the runtime folder when openKeptFolder accepts it (creating
// missing steps with `createMode`), holding it open; false with the reason
// leaves the runtime folder as it was.
bool useRuntimeFolder(const std::string& path, mode_t createMode, std::string& reason);

// The install's one-client lock (platform/single_instance.h): the runtime
// folder's. While the player's runtime folder is away in an update's
// folder, it is still that folder's, not the temporary folder's this start
// keeps its files in: no second client of the install runs beside this one,
// whether its own files are away too or back.
FileInFolder oneClientLockFile();

// One of the client's own files in the runtime folder, named through the
// folder's descriptor, so that what its path names later changes nothing;
// empty when there is no runtime folder. Before a folder is held (tests that
// make their own working folder), the file is named by path.
FileInFolder runtimeFile(const std::string& name);

// Reads "web=" and "version=" lines of a configuration file into configWeb and
// configVersion; a missing file reads as no lines.
void readConfigFile(const char* path);
