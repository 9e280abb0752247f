#pragma once

#include "platform/folder_swap.h"
#include "platform/release_trial.h"
#include "web/http_client.h"
#include "web/package_unpack.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The installed client keeps itself current: early in start-up it asks its
// website for the current version and, when another one is offered, downloads
// the signed package for Linux, checks its signature against the install's
// update-key.pem, swaps the install folder for the unpacked package and
// starts the new client with "--updated", handing it the arguments it was
// given. The new release is on trial (platform/release_trial.h) until one of
// its clients reaches its frame loop: until then the previous install is
// kept, and it is put back when the new client fails before that, whether
// the updater sees the failure or a later start finds it. A client closed
// while it starts (SIGTERM, SIGINT, SIGHUP: a closed terminal) has not
// failed.
//
// Everything an attempt makes lies in one private folder beside the install,
// ".<install name>.update-XXXXXX", locked while the attempt runs: the
// download, and "install", the unpacked package (after the swap, the
// previous install; while a swap without a one-step exchange runs, one of
// them is parked as "install.swap"). Whatever an interrupted attempt left
// there is put right at the next start by `recoverInterruptedUpdates`.

constexpr const char* kUpdatePackageName = "ZORV-Linux.tar.gz";
constexpr const char* kUpdateKeyFile = "update-key.pem";
constexpr size_t kMinPackageBytes = 1048576;
constexpr size_t kMaxPackageBytes = 512u * 1024 * 1024;

// The version check runs before any window exists, so a silent website must
// not hold the start for long.
constexpr RequestLimits kVersionCheckLimits {std::chrono::seconds(5), 4096};

// A package that failed its checks is not fetched again for this long; the
// version and the time are kept in a note in the runtime folder the client
// chose (runtimeFile), never in one it refused. A note past its cap holds
// nothing back.
constexpr std::chrono::hours kRefusedVersionPause {24};
constexpr const char* kRefusedUpdateNote = "refused_update.txt";
constexpr size_t kMaxRefusedNoteBytes = 1024;

// The marked points of an update, for tests that stop one there.
enum class UpdateStep {
    Downloaded,   // package and signature are in the attempt's folder
    Unpacked,     // the checked package is unpacked beside the install
    RuntimeMoved, // the user's runtime folder sits in the unpacked package
    Swapped,      // the new install is in place, the previous one beside it
    ClientStarted, // the new client was started; it has not reported yet
    SwappedBack,  // the new client failed; the previous install is back
};

// What an update works with.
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
};

// The whole check and update for one install. `arguments` are the process's
// arguments after the program name.
bool updateInstall(const UpdateSettings& settings, const std::vector<std::string>& arguments);

// What a start's recovery leaves to the rest of the start.
struct UpdateRecovery {
    // The install whose leftovers were put right; empty when none was (its
    // website and version are not needed for that).
    UpdateSettings settings;
    // A client of the install in place was started in this one's place (the
    // release this process runs from failed its trial), or would have been
    // but for a close request that came while going back: end with 0.
    bool mustEnd = false;
    // This process's part in the trial of the release it runs from.
    ReleaseTrial trial;
    // The install before the release in place was kept beside it while the
    // release is tried.
    bool keptPrevious = false;
};

// Start-up's first two steps for an install, around choosing the runtime
// folder and opening the log.
//
// Puts right what earlier, interrupted updates of this install left beside
// it: a whole install goes back in place when the install folder is missing
// or holds nothing but a runtime folder, and a runtime folder found anywhere
// an attempt can have put it goes back into the install. An attempt still
// running is left alone, and so is every attempt while another user's
// folder (or anything but a folder) stands at the install's path. Called before anything reads the runtime folder.
UpdateRecovery putRightInterruptedUpdates(const UpdateSettings& settings);
// Settles the trial of the release in place, for a start of the install's
// client with `arguments` (after the program name), once the runtime folder
// is chosen and the log is open, so that what it does is in the log of the
// install that then runs: this start joins the trial; a release whose trial
// failed gives way to the install before it (remembered like a refused
// package, and that install's client started in this one's place:
// `mustEnd`); the attempts' folders (downloads, unpacked packages, previous
// installs) are removed, except one that still holds a runtime folder, and
// the previous install while the release in place is still on trial.
void settleReleaseTrial(UpdateRecovery& recovery, const std::vector<std::string>& arguments);
// Both, one after the other.
UpdateRecovery recoverInterruptedUpdates(const UpdateSettings& settings, const std::vector<std::string>& arguments);
// The same two steps for the install this executable lies in, when it lies
// in one at its own path (nothing otherwise, nor for an install an update
// put aside, which is that update's own). The second is true when this
// process must end.
UpdateRecovery putRightUpdatesAtStartup();
bool settleReleaseAtStartup(UpdateRecovery& recovery, int argc, char** argv);
// Called once at start-up with the process's arguments, after the logs are
// redirected, for the install recovery put right (none when the client is
// not installed), with the website and version "zorv.cfg" gave. True means
// this process must end (exit code 0): a client was started in its place,
// or a close request came after the swap; false means start-up goes on,
// whatever happened. An install an update put aside is not updated, and
// the log says why.
bool startClientUpdate(const UpdateRecovery& recovery, int argc, char** argv);

// A client of the release in place has reached its frame loop: the release
// has passed its trial, and the install it replaced goes.
void confirmReleaseStarted(UpdateRecovery& recovery);
// This process ends cleanly without having reached its frame loop (closed
// while it started): no failure of the release it tried, which the next
// start tries again.
void leaveReleaseTrial(UpdateRecovery& recovery);

// A version text is appended to a URL and compared, so only 1 to 64 bytes of
// letters, digits, '.', '_' and '-' are taken.
bool usableVersionText(const std::string& version);

// The splash's two lines for a locale name ("vi..." is Vietnamese).
struct SplashTexts {
    const char* title;
    const char* subtitle;
};
SplashTexts splashTextsFor(const std::string& locale);
