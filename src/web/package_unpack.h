#pragma once

#include <string>

// Unpacks an update archive (tar, optionally compressed) into the existing
// folder `target`. Only files, folders and links are taken, and nothing may
// land outside `target`: an absolute path, a ".." step, a link whose target
// leaves the folder or a path through a link refuses the whole archive.
// Files keep their execute bits but never set-id bits or group/other write.
// False leaves an English reason in `error` and whatever was unpacked so far.
bool unpackPackage(const std::string& archivePath, const std::string& target, std::string& error);

// Whether `path`, relative to a folder, stays inside it: not absolute, not
// empty, and no ".." step.
bool pathStaysInside(const std::string& path);
// Whether a symbolic link at `linkPath` (relative to the folder) pointing at
// `linkTarget` resolves inside the folder, read step by step.
bool linkStaysInside(const std::string& linkPath, const std::string& linkTarget);
