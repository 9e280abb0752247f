#pragma once

// The sound manager: one output device mixed by OpenAL Soft on its own
// thread, driven from the main thread only. Sounds come from the game
// server and from client scripts; ids 0 and above are kept (and can be
// replaced or stopped by id), negative ids are fire-and-forget.
//
// Audio is optional: until initAudio succeeds every function does nothing.
//
// [SECTION] The audio state
// [SECTION] The output device
// [SECTION] Playing sounds
// [SECTION] A read-only look at the sounds

#include "audio/playing_sound.h"

#include <AL/alc.h>
#include <cstddef>
#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] The audio state
//-----------------------------------------------------------------------------

// The audio layer's process-wide values, in one place; only the sound
// manager changes them. shutdownAudio starts them over once the device is
// closed.
struct AudioState {
    // True while the output device is open.
    bool audioAvailable = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Whether sources of any channel layout can be placed in the world;
    // without it the mixer neither places nor fades stereo data, so
    // positional stereo sounds are mixed to mono first.
    bool spatializeAnyLayout = false;
    // Kept sounds by id (0 and above) and fire-and-forget sounds in start
    // order. Removing a sound from either stops it and frees its data.
    std::map<int, std::unique_ptr<PlayingSound>> activeSounds;
    std::vector<std::unique_ptr<PlayingSound>> oneShotSounds;
};

extern AudioState audioState;

//-----------------------------------------------------------------------------
// [SECTION] The output device
//-----------------------------------------------------------------------------

// Where the sound manager's mix goes. Normally the system's default output
// device; tests install an opener that hands back OpenAL Soft's loopback
// device so they can render and inspect the mix themselves.
struct AudioOutput {
    ALCdevice* device = nullptr; // null when no device could be opened
    std::vector<ALCint> contextAttributes; // key/value pairs, without the closing 0
};

using AudioOutputOpener = std::function<AudioOutput()>;

// An empty opener restores the default output device. Takes effect at the
// next initAudio; the sound manager closes whatever device it was handed.
// The opener outlives shutdownAudio.
void setAudioOutputOpener(AudioOutputOpener opener);

AudioOutput openAudioOutput();

// Opens the output device. Returns true at once when it is already open; a
// failure leaves audio off and the next call tries again.
bool initAudio();

// Stops every sound and closes the device.
void shutdownAudio();

//-----------------------------------------------------------------------------
// [SECTION] Playing sounds
//-----------------------------------------------------------------------------

// Plays "assets/sounds/<name>.wav", decoded whole into memory. Names are 1
// to 40 ASCII letters, digits, '_' or '-'. The volume is linear (1 = the
// file's level) and clamped to [0, 10]. A spatial sound is placed at
// `position` and fades linearly from full at 10 units from the listener to
// silence at 150; any other sound plays at its volume wherever the listener
// is. A bad name or an unreadable file drops the request silently, leaving
// a sound already kept under the same id playing. A fire-and-forget sound
// (negative id) is dropped too while kMaxOneShotSounds of them play: scripts
// can ask for them in any number, and each holds its decoded samples.
constexpr std::size_t kMaxOneShotSounds = 64;
void playSound(int id, const std::string& name, float volume, bool looped, bool spatial,
               glm::vec3 position);

// Stops and frees the kept sound `id`, if there is one.
void stopSound(int id);

// Stops and frees every sound, kept ones first in id order; the device
// stays open.
void stopAllSounds();

// Moves the listener to the camera; the up direction stays world +Y.
void updateListener(glm::vec3 position, glm::vec3 direction);

// Frees every sound that has played to its end. Looping sounds never end.
void releaseFinishedSounds();

//-----------------------------------------------------------------------------
// [SECTION] A read-only look at the sounds
//-----------------------------------------------------------------------------

// Sounds kept under an id (ids 0 and above).
std::size_t keptSoundCount();
// Fire-and-forget sounds (negative ids) not yet released.
std::size_t oneShotSoundCount();
bool isSoundKept(int id);
// Kept and not yet at its end. A sound that has ended stays kept until
// releaseFinishedSounds frees it.
bool isSoundPlaying(int id);
