#pragma once

#include "platform/folder_swap.h"
#include "web/package_unpack.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr const char* kUpdatePackageName = "ZORV-Linux.tar.gz";
constexpr const char* kUpdateKeyFile = "update-key.pem";
constexpr size_t kMinPackageBytes = 1048576;
constexpr size_t kMaxPackageBytes = 512u * 1024 * 1024;

// The marked points of an update, for tests that stop one there.
enum class UpdateStep {
    Downloaded,   // package and signature are in the attempt's folder
    Unpacked,     // the checked package is unpacked beside the install
    RuntimeMoved, // the user's runtime folder sits in the unpacked package
    Swapped,      // the new install is in place, the previous one beside it
    ClientStarted, // the new client was started; it has not reported yet
    SwappedBack,  // the new client failed; the previous install is back
};

// What an update, and the recovery from one, work with.
struct UpdateSettings {
    std::string installFolder; // absolute, holds the client and update-key.pem
    std::string clientName = "zorv-client";
    std::string web;           // configWeb
    std::string version;       // configVersion
    size_t maxPackageBytes = kMaxPackageBytes;
    uint64_t maxUnpackedBytes = kMaxUnpackedBytes;
    size_t maxPackageEntries = kMaxPackageEntries;
    // Called at each marked point (on whichever thread reaches it).
    std::function<void(UpdateStep)> atStep;
    // What tests do to the swaps of the install.
    FolderSwapProbe folderSwap;
    // What tests do to the other renames, removals and writes that move an
    // install or the user's runtime folder, or record what happened to a
    // release: each is shown to `beforeChange`, named, just before it is
    // made; false makes it fail as a failing disk would.
    std::function<bool(const std::string& change)> beforeChange;

    void reach(UpdateStep step) const
    {
        if (atStep)
            atStep(step);
    }
    // Whether `change` may be made now; false sets errno to EIO.
    bool allows(const std::string& change) const
    {
        if (!beforeChange || beforeChange(change))
            return true;
        errno = EIO;
        return false;
    }
};
