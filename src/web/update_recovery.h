#pragma once

#include "platform/client_handover.h"
#include "platform/release_trial.h"
#include "web/update_settings.h"

#include <optional>
#include <string>
#include <vector>

// What a start does about updates before it plays: it puts right what an
// interrupted update left beside the install (web/client_update.h says
// where), and it settles the trial of the release in place, going back to
// the install before a release whose client ended before it had started.
// Also the moves both share with the update itself: the swap that carries
// the user's runtime folder into the install swapped in, and the updater's
// own swap back.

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

// A client of the release in place has reached its frame loop: the release
// has passed its trial, and the install it replaced goes.
void confirmReleaseStarted(UpdateRecovery& recovery);
// This process ends cleanly without having reached its frame loop (closed
// while it started): no failure of the release it tried, which the next
// start tries again.
void leaveReleaseTrial(UpdateRecovery& recovery);

//-----------------------------------------------------------------------------
// What the update shares
//-----------------------------------------------------------------------------

// Removes an attempt's folder, unless a runtime folder is still inside it:
// the user's data never goes with it (that is logged).
void removeAttemptFolder(const UpdateSettings& settings, const std::string& folder);
// Moves the user's runtime folder into `staging`, then exchanges `staging`
// with the install, so the runtime folder stays in the install; when the
// exchange fails the runtime folder goes back where it was, and an exchange
// that failed part way is put right. `afterMove` is reached in between.
bool swapCarryingRuntime(const UpdateSettings& settings, const std::string& staging,
                         std::optional<UpdateStep> afterMove, std::string& error);
// The log's line for going back from `version`.
void logGoingBack(const std::string& version);
// The updater saw the release it swapped in fail: puts back the install
// before it, which waits as `staging`, with the runtime folder. False,
// logged, when that could not be done.
bool putPreviousInstallBack(const UpdateSettings& settings, const std::string& staging);
// Starts the install's client with "--updated" and the arguments handed
// over.
bool startInstalledClient(const UpdateSettings& settings, const std::vector<std::string>& arguments,
                          HandedOverClient& client, std::string& error);
// Starts the install put back in this process's place; true when this
// process must end. A close request that came meanwhile (Ctrl+C, a closed
// terminal while going back) starts nothing: the next start runs it.
bool handOverToInstallPutBack(const UpdateSettings& settings, const std::vector<std::string>& arguments,
                              std::string& error);
