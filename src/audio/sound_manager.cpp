#include "audio/sound_manager.h"

#include "audio/audio_output.h"
#include "audio/playing_sound.h"
#include "audio/sound_file.h"
#include "audio/sound_name.h"
#include "audio/sound_table.h"
#include "platform/asset_name.h"
#include "platform/finite.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

bool audioAvailable = false;

namespace {

struct AudioEngine {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Whether sources of any channel layout can be placed in the world;
    // without it the mixer neither places nor fades stereo data, so
    // positional stereo sounds are mixed to mono first.
    bool spatializeAnyLayout = false;
};

AudioEngine audioEngine;

// Kept sounds by id (0 and above) and fire-and-forget sounds in start
// order. Removing a sound from either stops it and frees its data.
std::map<int, std::unique_ptr<PlayingSound>> activeSounds;
std::vector<std::unique_ptr<PlayingSound>> oneShotSounds;

constexpr float kMaxVolume = 10.0f;

// NaN reaches us from scripts (a Volume of 0/0); it means no sensible
// level, so it is silence rather than whatever the mixer makes of it.
float clampVolume(float volume)
{
    return clampedOrLow(volume, 0.0f, kMaxVolume);
}

std::unique_ptr<PlayingSound> loadSound(const std::string& name, bool spatial)
{
    if (!isValidAssetName(name))
        return nullptr;
    DecodedSound decoded;
    std::string ignored; // a sound that can't be played is dropped without a word
    if (!decodeSoundFile(soundFilePath(name), decoded, ignored))
        return nullptr;
    if (spatial && decoded.channels > 1 && !audioEngine.spatializeAnyLayout)
        mixDownToMono(decoded);
    return PlayingSound::create(decoded, ignored);
}

}

bool initAudio()
{
    if (audioAvailable)
        return true;
    AudioOutput output = openAudioOutput();
    if (!output.device)
        return false;
    std::vector<ALCint> attributes = output.contextAttributes;
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(output.device, attributes.data());
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(output.device);
        return false;
    }
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    audioEngine = {output.device, context, alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE};
    audioAvailable = true;
    return true;
}

void playSound(int id, const std::string& name, float volume, bool looped, bool spatial, glm::vec3 position)
{
    if (!audioAvailable)
        return;
    std::unique_ptr<PlayingSound> sound = loadSound(name, spatial);
    if (!sound)
        return;
    sound->setVolume(clampVolume(volume));
    sound->setLooping(looped);
    if (spatial)
        sound->placeInWorld(position, audioEngine.spatializeAnyLayout);
    else
        sound->placeOnListener(audioEngine.spatializeAnyLayout);
    if (!sound->start())
        return;

    if (id < 0)
        oneShotSounds.push_back(std::move(sound));
    else
        activeSounds[id] = std::move(sound); // frees the sound it replaces
}

void stopSound(int id)
{
    activeSounds.erase(id);
}

void stopAllSounds()
{
    while (!activeSounds.empty())
        activeSounds.erase(activeSounds.begin());
    oneShotSounds.clear();
}

void updateListener(glm::vec3 position, glm::vec3 direction)
{
    if (!audioAvailable)
        return;
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    const ALfloat orientation[6] = {direction.x, direction.y, direction.z, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
}

void releaseFinishedSounds()
{
    std::erase_if(oneShotSounds, [](const std::unique_ptr<PlayingSound>& sound) { return sound->finished(); });
    std::erase_if(activeSounds, [](const auto& entry) { return entry.second->finished(); });
}

void shutdownAudio()
{
    if (!audioAvailable)
        return;
    stopAllSounds();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(audioEngine.context);
    alcCloseDevice(audioEngine.device);
    audioEngine = {};
    audioAvailable = false;
}

std::size_t keptSoundCount()
{
    return activeSounds.size();
}

std::size_t oneShotSoundCount()
{
    return oneShotSounds.size();
}

bool isSoundKept(int id)
{
    return activeSounds.contains(id);
}

bool isSoundPlaying(int id)
{
    auto found = activeSounds.find(id);
    return found != activeSounds.end() && found->second->playing();
}
