#pragma once

// The very first step of the client: when the executable lies in an install
// folder (one with shaders/vertex.glsl), that folder becomes the working
// directory, the runtime folders are created, the "zorv" URL scheme is
// registered for the user and "zorv.cfg" is read.
void prepareRuntimeEnvironment();

// Reads "web=" and "version=" lines of a configuration file into configWeb and
// configVersion; a missing file reads as no lines.
void readConfigFile(const char* path);
