#pragma once

#include <cstddef>

// A read-only look at the sound manager's sounds, for the session and tests.

// Sounds kept under an id (ids 0 and above).
std::size_t keptSoundCount();
// Fire-and-forget sounds (negative ids) not yet released.
std::size_t oneShotSoundCount();
bool isSoundKept(int id);
// Kept and not yet at its end. A sound that has ended stays kept until
// releaseFinishedSounds frees it.
bool isSoundPlaying(int id);
