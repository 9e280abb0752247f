#pragma once

#include <string>

// The very first step of the client: when the executable lies in an install
// folder (one with shaders/vertex.glsl), that folder becomes the working
// directory, the runtime folders are created, the "zorv" URL scheme is
// registered for the user and "zorv.cfg" is read.
void prepareRuntimeEnvironment();

// Keeps kWorkingRuntimeFolder, created when missing, as the runtime folder
// when nobody but this user (or root) can change it, the folder above it or
// the working folder: anyone who could would plant links in place of the
// client's files. Otherwise the user's own folder takes its place
// ($XDG_STATE_HOME/zorv/client, else ~/.local/state/zorv/client, else a fresh
// private temporary folder). Returns the log line that says so, or "".
std::string chooseRuntimeFolder();

// The path of one of the client's own files in the runtime folder; "" when
// there is none.
std::string runtimeFile(const std::string& name);

// Reads "web=" and "version=" lines of a configuration file into configWeb and
// configVersion; a missing file reads as no lines.
void readConfigFile(const char* path);
