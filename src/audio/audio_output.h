#pragma once

#include <AL/alc.h>
#include <functional>
#include <vector>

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
void setAudioOutputOpener(AudioOutputOpener opener);

AudioOutput openAudioOutput();
