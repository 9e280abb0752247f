#pragma once

#include <csignal>
#include <spawn.h>

// A write of the client's own must neither end nor stop it: a reader of its
// output that went away raises SIGPIPE, a write to its terminal while it
// runs as a background job of a terminal set with `stty tostop` raises
// SIGTTOU, which stops the process (and its whole process group) for good
// when nobody brings it back to the foreground, and a write past the file
// size limit it was started with (`ulimit -f`), a log grown that far,
// raises SIGXFSZ. With them blocked, the first write fails with EPIPE
// instead, the second goes through and the third fails with EFBIG; the same
// signals sent from outside are held and never acted on. main blocks them
// first, before any thread exists, so every thread has them blocked.
constexpr int kWriteSignals[] = {SIGPIPE, SIGTTOU, SIGXFSZ};
void holdWriteSignals();

// The signal mask a program the client starts gets: the one the client was
// started with, so that its writes behave as they would anywhere else.
sigset_t signalMaskForStartedPrograms();

// posix_spawn's attributes that give the program that mask.
class StartedProgramAttributes {
public:
    StartedProgramAttributes();
    ~StartedProgramAttributes();
    StartedProgramAttributes(const StartedProgramAttributes&) = delete;
    StartedProgramAttributes& operator=(const StartedProgramAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};
