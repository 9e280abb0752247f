#pragma once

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
// given. The previous install is kept until the new client reports that it
// runs, and is put back when the new client fails before that.
//
// Everything an attempt makes lies in one private folder beside the install,
// ".<install name>.update-XXXXXX", locked while the attempt runs: the
// download, and "install", the unpacked package (after the swap, the
// previous install). Whatever an interrupted attempt left there is put right
// at the next start by `recoverInterruptedUpdates`.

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
};

// Called once at start-up with the process's arguments, after the logs are
// redirected. True means this process must end (exit code 0): a client was
// started in its place, or a close request came after the swap; false means
// start-up goes on, whatever happened.
bool startClientUpdate(int argc, char** argv);

// The whole check and update for one install. `arguments` are the process's
// arguments after the program name.
bool updateInstall(const UpdateSettings& settings, const std::vector<std::string>& arguments);

// Puts right what earlier, interrupted updates of this install left beside
// it: a runtime folder that was on its way into a package goes back into the
// install, and the attempts' folders (downloads, unpacked packages, previous
// installs) are removed. An attempt still running is left alone. Called at
// start-up before anything reads the runtime folder.
void recoverInterruptedUpdates(const std::string& installFolder);

// A version text is appended to a URL and compared, so only 1 to 64 bytes of
// letters, digits, '.', '_' and '-' are taken.
bool usableVersionText(const std::string& version);

// The splash's two lines for a locale name ("vi..." is Vietnamese).
struct SplashTexts {
    const char* title;
    const char* subtitle;
};
SplashTexts splashTextsFor(const std::string& locale);
