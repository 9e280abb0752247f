/*
 * Records, in one process-wide set, which write signals holdWriteSignals newly blocked, so that
 * started programs can get back the mask the client began with. signalMaskForStartedPrograms and
 * StartedProgramAttributes read that set, so they need holdWriteSignals to have run first.
 */
#include "platform/write_signals.h"

#include <pthread.h>

namespace {

// The signals holdWriteSignals blocked that were not blocked before.
sigset_t& heldHere()
{
    static sigset_t held = [] {
        sigset_t none;
        sigemptyset(&none);
        return none;
    }();
    return held;
}

}

void holdWriteSignals()
{
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    for (int signal : kWriteSignals)
        if (sigismember(&before, signal) == 0)
            sigaddset(&heldHere(), signal);
    // On a second call all three are already in before, so the set keeps the first call's record.
    pthread_sigmask(SIG_BLOCK, &heldHere(), nullptr);
}

sigset_t signalMaskForStartedPrograms()
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int signal : kWriteSignals)
        if (sigismember(&heldHere(), signal) == 1)
            sigdelset(&mask, signal);
    return mask;
}

StartedProgramAttributes::StartedProgramAttributes()
{
    posix_spawnattr_init(&attributes_);
    sigset_t mask = signalMaskForStartedPrograms();
    posix_spawnattr_setsigmask(&attributes_, &mask);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);
}

StartedProgramAttributes::~StartedProgramAttributes()
{
    posix_spawnattr_destroy(&attributes_);
}
