#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The folder of an install that holds the user's data (sign-in, settings,
// logs); no package may bring one.
constexpr const char* kRuntimeFolder = "runtime";

// How much an archive may unpack to, and a way to stop part way.
// What an update may unpack at most, in bytes and in entries.
constexpr uint64_t kMaxUnpackedBytes = uint64_t(4) << 30;
constexpr size_t kMaxPackageEntries = 100000;

struct UnpackOptions {
    uint64_t maxBytes = kMaxUnpackedBytes;
    size_t maxEntries = kMaxPackageEntries;
    // When set and true, unpacking stops at the next entry or block.
    const std::atomic<bool>* cancelled = nullptr;
};

// Unpacks an update archive (tar, optionally compressed) into the existing
// folder `target`. Only files, folders and links are taken, and nothing may
// land outside `target`: an absolute path, a ".." step, a symbolic link whose
// target is absolute or holds a ".." step, or a path through a link refuses
// the whole archive, and so does a name the client writes in its install
// itself (the runtime folder, the release's trial file) or passing the
// limits. Files keep their execute bits but never set-id bits or group/other
// write. False leaves an English reason in `error` and whatever was unpacked
// so far; `packageAtFault`, when given, tells whether the archive itself was
// at fault, rather than the disk (full, failing, read-only), a limit of this
// process or a cancel.
bool unpackPackage(const std::string& archivePath, const std::string& target, std::string& error,
                   const UnpackOptions& options = {}, bool* packageAtFault = nullptr);

// Whether `path`, relative to a folder, stays inside it: not absolute, not
// empty, and no ".." step.
bool pathStaysInside(const std::string& path);
// Whether a symbolic link at `linkPath` (relative to the folder) pointing at
// `linkTarget` is one a package may hold: a relative target without any ".."
// step, so that no chain of such links can lead out of the folder.
bool linkStaysInside(const std::string& linkPath, const std::string& linkTarget);
