#pragma once

#include "platform/file_in_folder.h"

#include <chrono>
#include <string>

// One client per install. The lock file holds the pid of the client that
// owns it (or owned it last) and whether it has reached its frame loop. A
// second client asks the owner to close (SIGTERM, only after checking that
// the pid runs our executable under our uid) and waits up to `wait` for the
// lock; an owner it did not ask is not waited for. Either way it goes on.
// The lock is held until the process ends. A close request ends the wait at
// once.
//
// Returns true when this process now holds the lock.
bool enforceSingleInstance(const FileInFolder& lockFile,
                           std::chrono::milliseconds wait = std::chrono::milliseconds(10000));

// Lets go of the lock, for the client an update starts in this one's place.
void releaseSingleInstance();

// The lock file also says whether its holder has reached its frame loop:
// this one has (nothing without the lock).
void markSingleInstanceRunning();
// What enforceSingleInstance found: the client that held the lock before
// this one, the one it asked to close or one that ended before it came,
// had not reached its frame loop. False when no client of ours held it.
bool previousClientWasStarting();

// Where the lock file lives: the user's runtime folder ($XDG_RUNTIME_DIR)
// when there is one, under a name of this install's runtime folder, else the
// client's own runtime folder (through `heldFolder`, its descriptor, when the
// client holds it open; any negative descriptor names it by path).
FileInFolder singleInstanceLockPath(const std::string& clientRuntimeFolder, int heldFolder = AT_FDCWD);
// The same lock while the client's runtime folder is not at
// `clientRuntimeFolder` but away at `awayAt` (an update's folder holds it),
// so that a client whose runtime folder is back meets this one there: in
// the user's runtime folder under the name `clientRuntimeFolder` will have
// once it is back (a link among the steps away is read at `awayAt`, where
// it moved with them), else the lock file the folder away holds.
FileInFolder singleInstanceLockPathWhileAway(const std::string& clientRuntimeFolder, const std::string& awayAt);
