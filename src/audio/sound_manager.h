#pragma once

#include <glm/vec3.hpp>
#include <string>

// The sound manager: one output device mixed by OpenAL Soft on its own
// thread, driven from the main thread only. Sounds come from the game
// server and from client scripts; ids 0 and above are kept (and can be
// replaced or stopped by id), negative ids are fire-and-forget.
//
// Audio is optional: until initAudio succeeds every function does nothing.

// True while the output device is open.
extern bool audioAvailable;

// Opens the output device. Returns true at once when it is already open; a
// failure leaves audio off and the next call tries again.
bool initAudio();

// Plays "assets/sounds/<name>.wav", decoded whole into memory. Names are 1
// to 40 ASCII letters, digits, '_' or '-'. The volume is linear (1 = the
// file's level) and clamped to [0, 10]. A spatial sound is placed at
// `position` and fades linearly from full at 10 units from the listener to
// silence at 150; any other sound plays at its volume wherever the listener
// is. A bad name or an unreadable file drops the request silently, leaving
// a sound already kept under the same id playing.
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

// Stops every sound and closes the device.
void shutdownAudio();
