#pragma once

#include "platform/owned_descriptor.h"

#include <string>

// A release that an update swaps in is on trial until one of its clients has
// reached its frame loop: until then the install that ran before it is kept
// beside it, and a trial that ended without that puts the previous install
// back. The trial is a file in the release's own folder, so it moves with the
// folder whatever a swap that was cut off left where. It holds the version
// and, once a client of the release has been started, a second line.
constexpr const char* kReleaseTrialFile = "release-on-trial.txt";

// Puts the release unpacked in `folder` on trial; no client of it has run.
bool startReleaseTrial(const std::string& folder, const std::string& version, std::string& error);
// The updater saw the client it started to try the release fail: the trial
// has failed, whoever held it, and a start that is cut off going back finds
// it so.
void noteReleaseFailed(const std::string& folder);
// A client of the release has reached its frame loop: it is on trial no more.
// False, with errno, when the trial file is still there.
bool endReleaseTrial(const std::string& folder);

// What the trial file of `folder` says; nothing when there is none.
struct ReleaseTrialNote {
    bool onTrial = false;
    bool tried = false;
    std::string version;
};
ReleaseTrialNote readReleaseTrial(const std::string& folder);

// This process's part in the trial of the release it runs from.
enum class TrialPart {
    NotOnTrial, // the release is not on trial
    Ours,    // this process is the release's try; it holds the trial
    Running, // another process of the release holds the trial now
    Failed,  // an earlier try ended before its frame loop
};
struct ReleaseTrial {
    TrialPart part = TrialPart::NotOnTrial;
    std::string version;
    // Held for as long as this process tries the release.
    OwnedDescriptor held;
};
// A process starting from `folder` joins its trial: it becomes the try when
// no client of the release has been tried yet, or when `startedToTry` (the
// updater started it to try the release), marks the trial tried and holds it
// until it ends or `endReleaseTrial`. Only the try marks the trial and takes
// the mark back (withdrawReleaseTry): a client that never got this far (its
// start cut off by a signal, its updater killed before it existed) has not
// failed, and the next start tries the release again.
ReleaseTrial joinReleaseTrial(const std::string& folder, bool startedToTry);
// The try ends cleanly before its frame loop (closed while it started): the
// tried line goes from the trial file `trial` holds, wherever an update since
// has moved the release, never from the trial of a newer release swapped in
// at the folder's path meanwhile. Nothing unless the trial is Ours; `trial`
// is let go either way.
void withdrawReleaseTry(ReleaseTrial& trial);
// The updater's client trying the release in `folder` was ended by a signal
// sent from outside, before it could take its try back itself: the tried
// line goes, as the client would have taken it, unless another process
// holds the trial now or the trial there is not `version`'s.
void withdrawEndedTry(const std::string& folder, const std::string& version);
