/*
 * Runs the sound manager on the one global audioState. initAudio opens an output, either the
 * installed opener's or the default device, makes a context current and records whether stereo can
 * be spatialized. playSound loads, configures and starts a PlayingSound, then keeps it by id or in
 * the fire-and-forget list. The stop and release functions free sounds, which stops their sources.
 * shutdownAudio frees every sound before it drops the context.
 */
#include "audio/sound_manager.h"

#include "audio/sound_file.h"
#include "platform/asset_name.h"
#include "platform/finite.h"

#include <AL/al.h>
#include <algorithm>
#include <cmath>

AudioState audioState;

namespace {

constexpr float kMaxVolume = 10.0f;

// Set by tests before initAudio and kept across shutdowns, so it is not part
// of the state that shutdownAudio starts over.
AudioOutputOpener& installedOpener()
{
    static AudioOutputOpener opener;
    return opener;
}

// NaN reaches us from scripts (a Volume of 0/0); it means no sensible
// level, so it is silence rather than whatever the mixer makes of it.
float clampVolume(float volume)
{
    return clampedOrLow(volume, 0.0f, kMaxVolume);
}

std::unique_ptr<PlayingSound> loadSound(const std::string& name, bool spatial)
{
    // The name is checked before it is joined into a file path.
    if (!isValidAssetName(name))
        return nullptr;
    DecodedSound decoded;
    std::string ignored; // a sound that can't be played is dropped without a word
    if (!decodeSoundFile(soundFilePath(name), decoded, ignored))
        return nullptr;
    // Without the extension a stereo source would not fade with distance, so positional stereo is
    // averaged to mono; sounds that are not spatial keep both channels.
    if (spatial && decoded.channels > 1 && !audioState.spatializeAnyLayout)
        mixDownToMono(decoded);
    // create needs the context that initAudio made current.
    return PlayingSound::create(decoded, ignored);
}

}

//-----------------------------------------------------------------------------
// [SECTION] The output device
//-----------------------------------------------------------------------------

void setAudioOutputOpener(AudioOutputOpener opener)
{
    installedOpener() = std::move(opener);
}

AudioOutput openAudioOutput()
{
    if (installedOpener())
        return installedOpener()();
    return AudioOutput {alcOpenDevice(nullptr), {}};
}

bool initAudio()
{
    // Repeated calls keep the device and context already open.
    if (audioState.audioAvailable)
        return true;
    AudioOutput output = openAudioOutput();
    if (!output.device)
        return false;
    // Copied so that the 0 alcCreateContext expects at the end can be appended; an empty list
    // becomes just {0}.
    std::vector<ALCint> attributes = output.contextAttributes;
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(output.device, attributes.data());
    // audioState never recorded this device, so it is closed here, and audio stays off so that a
    // later call tries again.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(output.device);
        return false;
    }
    // Gives PlayingSound's distances their meaning: gain is 1 - (d - 10) / 140 between 10 and 150,
    // e.g. 80 units gives 0.5.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    audioState.device = output.device;
    audioState.context = context;
    audioState.spatializeAnyLayout = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
    audioState.audioAvailable = true;
    return true;
}

void shutdownAudio()
{
    if (!audioState.audioAvailable)
        return;
    // Sounds go first because their sources and buffers are deleted through the context that is
    // still current.
    stopAllSounds();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(audioState.context);
    alcCloseDevice(audioState.device);
    // Resets every field, including the sound containers, which are empty by now.
    audioState = AudioState {};
}

//-----------------------------------------------------------------------------
// [SECTION] Playing sounds
//-----------------------------------------------------------------------------

void playSound(int id, const std::string& name, float volume, bool looped, bool spatial, glm::vec3 position)
{
    if (!audioState.audioAvailable)
        return;
    // Only fire-and-forget sounds are capped, and the cap is checked before any decoding.
    if (id < 0 && audioState.oneShotSounds.size() >= kMaxOneShotSounds)
        return;
    std::unique_ptr<PlayingSound> sound = loadSound(name, spatial);
    if (!sound)
        return;
    sound->setVolume(clampVolume(volume));
    sound->setLooping(looped);
    if (spatial)
        sound->placeInWorld(position, audioState.spatializeAnyLayout);
    else
        sound->placeOnListener(audioState.spatializeAnyLayout);
    // A sound that fails to start is freed on return, and a sound already kept under this id stays
    // in place.
    if (!sound->start())
        return;

    if (id < 0)
        audioState.oneShotSounds.push_back(std::move(sound));
    else
        audioState.activeSounds[id] = std::move(sound); // frees the sound it replaces
}

void stopSound(int id)
{
    // Erasing destroys the PlayingSound, whose destructor stops and deletes its source; an unknown
    // id does nothing.
    audioState.activeSounds.erase(id);
}

void stopAllSounds()
{
    auto& activeSounds = audioState.activeSounds;
    // Erased one at a time from the front, so kept sounds are destroyed in ascending id order.
    while (!activeSounds.empty())
        activeSounds.erase(activeSounds.begin());
    audioState.oneShotSounds.clear();
}

void updateListener(glm::vec3 position, glm::vec3 direction)
{
    if (!audioState.audioAvailable)
        return;
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    // The six values are the facing direction, then the up vector, fixed at world +Y.
    const ALfloat orientation[6] = {direction.x, direction.y, direction.z, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
}

void releaseFinishedSounds()
{
    // Finished means the source reached AL_STOPPED, so looping sounds are never removed here.
    std::erase_if(audioState.oneShotSounds,
                  [](const std::unique_ptr<PlayingSound>& sound) { return sound->finished(); });
    std::erase_if(audioState.activeSounds, [](const auto& entry) { return entry.second->finished(); });
}

//-----------------------------------------------------------------------------
// [SECTION] A read-only look at the sounds
//-----------------------------------------------------------------------------

std::size_t keptSoundCount()
{
    return audioState.activeSounds.size();
}

std::size_t oneShotSoundCount()
{
    return audioState.oneShotSounds.size();
}

bool isSoundKept(int id)
{
    return audioState.activeSounds.contains(id);
}

bool isSoundPlaying(int id)
{
    auto found = audioState.activeSounds.find(id);
    // A kept sound that has stopped but not been released reads false here, while isSoundKept
    // still reads true.
    return found != audioState.activeSounds.end() && found->second->playing();
}
