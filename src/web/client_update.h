#pragma once

#include "web/http_client.h"
#include "web/update_recovery.h"
#include "web/update_settings.h"

#include <chrono>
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
// the updater sees the failure or a later start finds it
// (web/update_recovery.h). The new client says how its start went
// (platform/client_handover.h): one closed while it starts (SIGTERM,
// SIGINT, SIGQUIT, SIGHUP: a closed terminal) has not failed, nor one ended
// by any other signal from outside; one that ends without a word, 0 too,
// has. One that says it can't open its window here has failed too, unless
// the updater can't make that window here either (no display, no OpenGL):
// then no client could run where it was started. No window to open, or an install that can't be swapped where it
// lies (a mount point, another user's install in a sticky folder), is found
// before anything is downloaded.
//
// Everything an attempt makes lies in one private folder beside the install,
// ".<install name>.update-XXXXXX", locked while the attempt runs: the
// download, and "install", the unpacked package (after the swap, the
// previous install; while a swap without a one-step exchange runs, one of
// them is parked as "install.swap"). Whatever an interrupted attempt left
// there is put right at the next start by `recoverInterruptedUpdates`.
//
// A package that failed its checks, whose client ended before it had
// started, or that can't replace this install where it lies, is not fetched
// again for a while (web/refused_update.h).

// The version check runs before any window exists, so a silent website must
// not hold the start for long.
constexpr RequestLimits kVersionCheckLimits {std::chrono::seconds(5), 4096};

// The whole check and update for one install. `arguments` are the process's
// arguments after the program name. True when this process must end; then
// `cannotRunHere`, when given, holds why no client, the new release's no
// more than this one, could open its window where this one was started,
// or nothing when a client was started in this one's place or a close
// request came.
bool updateInstall(const UpdateSettings& settings, const std::vector<std::string>& arguments,
                   std::string* cannotRunHere = nullptr);

// Called once at start-up with the process's arguments, after the logs are
// redirected, for the install recovery put right (none when the client is
// not installed), with the website and version "zorv.cfg" gave. True means
// this process must end: with 0 (a client was started in its place, or a
// close request came after the swap), or, when `cannotRunHere` holds a
// reason, as a start that failed for it, which any client would have met
// here; false means start-up goes on, whatever happened. An install an
// update put aside is not updated, nor one whose runtime folder is away in
// an update's folder, and the log says why.
bool startClientUpdate(const UpdateRecovery& recovery, int argc, char** argv, std::string& cannotRunHere);

// The splash's two lines for a locale name ("vi..." is Vietnamese).
struct SplashTexts {
    const char* title;
    const char* subtitle;
};
SplashTexts splashTextsFor(const std::string& locale);
