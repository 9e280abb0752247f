/*
 * Decodes a sound file through libsndfile into interleaved floats, reading fixed-size chunks until
 * a read returns nothing. Files with no channels, no sample rate, no samples or too many samples
 * to upload are rejected with a message. More than two channels are averaged into mono by
 * mixDownToMono, which callers may also use on stereo data.
 */
#include "audio/sound_file.h"

#include <climits>
#include <memory>
#include <sndfile.h>

namespace {

constexpr sf_count_t kFramesPerRead = 4096;

// The mixer takes a buffer's size as an int of bytes.
constexpr std::size_t kMaxSamples = INT_MAX / sizeof(float);

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}

std::string soundFilePath(const std::string& name)
{
    return "assets/sounds/" + name + ".wav";
}

bool decodeSoundFile(const std::string& path, DecodedSound& sound, std::string& error)
{
    SF_INFO info {};
    // The closer runs sf_close on every return path once the open succeeded.
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // With a null handle, sf_strerror reports why the last open failed.
        error = "Could not read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        error = path + " has no channels or no sample rate.";
        return false;
    }

    // Read to the end rather than trusting the frame count in the header,
    // which a truncated file overstates.
    DecodedSound decoded;
    decoded.channels = info.channels;
    decoded.sampleRate = info.samplerate;
    // Room for one chunk of frames across every channel.
    std::vector<float> chunk(static_cast<std::size_t>(kFramesPerRead) * info.channels);
    for (;;) {
        sf_count_t frames = sf_readf_float(file.get(), chunk.data(), kFramesPerRead);
        if (frames <= 0)
            break;
        // Only the frames actually read are appended, so a short last read copies frames times
        // channels floats, not the whole chunk.
        decoded.samples.insert(decoded.samples.end(), chunk.begin(),
                               chunk.begin() + frames * info.channels);
        // Checked after each chunk, so the vector can pass the limit by up to one chunk before the
        // decode fails.
        if (decoded.samples.size() > kMaxSamples) {
            error = path + " is too long to hold in memory.";
            return false;
        }
    }
    if (decoded.samples.empty()) {
        error = path + " holds no samples.";
        return false;
    }
    if (decoded.channels > 2)
        mixDownToMono(decoded);
    // The caller's sound changes only on success.
    sound = std::move(decoded);
    return true;
}

void mixDownToMono(DecodedSound& sound)
{
    if (sound.channels <= 1)
        return;
    std::size_t frames = sound.frameCount();
    std::vector<float> mono(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (int channel = 0; channel < sound.channels; ++channel)
            sum += sound.samples[frame * sound.channels + channel];
        // E.g. a stereo frame of 0.5 and -0.1 becomes 0.2.
        mono[frame] = sum / static_cast<float>(sound.channels);
    }
    sound.samples = std::move(mono);
    sound.channels = 1;
}
