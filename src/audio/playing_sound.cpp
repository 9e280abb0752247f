/*
 * Wraps one OpenAL buffer and source for each sound. create uploads decoded float samples and
 * attaches them to a new source, the setters set gain, looping and placement, start plays the
 * source, and the queries read its state. Every step of create checks the OpenAL error flag, so
 * the first failure returns null with a message naming that step. The half-built object is then
 * destroyed, which deletes whichever names it already got.
 */
#include "audio/playing_sound.h"

#include <AL/alext.h>

namespace {

// Volumes go up to 10; OpenAL caps a source's gain at 1 unless told otherwise.
constexpr ALfloat kMaxGain = 10.0f;
// World units under the linear clamped model the manager sets: full gain up to this distance.
constexpr ALfloat kFullVolumeDistance = 10.0f;
// At and beyond this distance the source is silent.
constexpr ALfloat kSilentDistance = 150.0f;

// Reads and clears the OpenAL error flag; on an error it writes a message with the step and the
// numeric code and returns false.
bool noErrorSince(const char* step, std::string& error)
{
    ALenum code = alGetError();
    if (code == AL_NO_ERROR)
        return true;
    error = std::string("The mixer refused the sound at ") + step + " (OpenAL error " +
            std::to_string(code) + ").";
    return false;
}

ALint sourceState(ALuint source)
{
    // Starts at AL_INITIAL so a query that writes nothing reads as neither playing nor finished.
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}

std::unique_ptr<PlayingSound> PlayingSound::create(const DecodedSound& decoded, std::string& error)
{
    alGetError(); // an earlier, unrelated error must not fail this sound
    std::unique_ptr<PlayingSound> sound(new PlayingSound());

    alGenBuffers(1, &sound->buffer_);
    if (!noErrorSince("buffer creation", error))
        return nullptr;
    // Any channel count other than 1 is uploaded as stereo, so callers mix more channels down
    // first.
    ALenum format = decoded.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    // The size is in bytes, four per float; e.g. 44100 stereo frames are 88200 floats, 352800
    // bytes, which decodeSoundFile keeps within an int.
    alBufferData(sound->buffer_, format, decoded.samples.data(),
                 static_cast<ALsizei>(decoded.samples.size() * sizeof(float)), decoded.sampleRate);
    if (!noErrorSince("upload", error))
        return nullptr;

    alGenSources(1, &sound->source_);
    if (!noErrorSince("source creation", error))
        return nullptr;
    alSourcei(sound->source_, AL_BUFFER, static_cast<ALint>(sound->buffer_));
    alSourcef(sound->source_, AL_MAX_GAIN, kMaxGain);
    if (!noErrorSince("source setup", error))
        return nullptr;
    return sound;
}

// A name is 0 when create stopped before generating it, so only names actually generated are
// deleted.
PlayingSound::~PlayingSound()
{
    // A buffer can't be deleted while a source still holds it.
    if (source_ != 0) {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
    }
    if (buffer_ != 0)
        alDeleteBuffers(1, &buffer_);
}

void PlayingSound::setVolume(float volume)
{
    alSourcef(source_, AL_GAIN, volume);
}

void PlayingSound::setLooping(bool looped)
{
    alSourcei(source_, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
}

void PlayingSound::placeInWorld(glm::vec3 position, bool spatializeAnyLayout)
{
    // Switches back to world coordinates in case the source was relative before.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(source_, AL_POSITION, position.x, position.y, position.z);
    alSourcef(source_, AL_REFERENCE_DISTANCE, kFullVolumeDistance);
    alSourcef(source_, AL_MAX_DISTANCE, kSilentDistance);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 1.0f);
    // The flag comes from the AL_SOFT_source_spatialize check, which also lets stereo buffers be
    // positioned and faded.
    if (spatializeAnyLayout)
        alSourcei(source_, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
}

void PlayingSound::placeOnListener(bool spatializeAnyLayout)
{
    // At the listener's own place the distance is 0, so even a mixer that
    // places mono data regardless plays it at full volume.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // Spatializing off keeps the source from being panned or faded by position.
    if (spatializeAnyLayout)
        alSourcei(source_, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
}

bool PlayingSound::start()
{
    // Clears stale errors so that only a failure of this play call counts.
    alGetError();
    alSourcePlay(source_);
    return alGetError() == AL_NO_ERROR;
}

bool PlayingSound::playing() const
{
    return sourceState(source_) == AL_PLAYING;
}

bool PlayingSound::finished() const
{
    // A source that was never started stays AL_INITIAL, so it is not finished.
    return sourceState(source_) == AL_STOPPED;
}
