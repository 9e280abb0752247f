/*
 * Writes test sounds as WAV files through libsndfile. sineFrames builds interleaved samples
 * holding the same value in every channel, writeWavFile encodes them with a given subtype and
 * rate, and writeSineSound joins the two at kFixtureRate under the assets/sounds folder that the
 * sound manager reads.
 */
#include "audio/sound_fixtures.h"

#include <cmath>
#include <filesystem>
#include <sndfile.h>

std::vector<float> sineFrames(int frames, int channels, float amplitude)
{
    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(frames) * channels);
    for (int frame = 0; frame < frames; ++frame) {
        // The period is 100 frames: frame 25 gives the full amplitude, frame 50 gives zero.
        float value = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frame / 100.0));
        samples.insert(samples.end(), channels, value);
    }
    return samples;
}

bool writeWavFile(const std::string& path, int channels, int format, const std::vector<float>& interleaved,
                  int rate)
{
    // Creates missing folders so a path deep under a fresh temporary folder can be written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Frames, not samples: 300 interleaved values in 3 channels make 100 frames.
    sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    // sf_close runs even after a short write, so an opened file is always closed.
    return sf_close(file) == 0 && written;
}

bool writeSineSound(const std::string& folder, const std::string& name, int channels, float seconds,
                    float amplitude)
{
    // 0.1 seconds at 44100 Hz gives 4410 frames.
    int frames = static_cast<int>(seconds * kFixtureRate);
    return writeWavFile(folder + "/assets/sounds/" + name + ".wav", channels, SF_FORMAT_PCM_16,
                        sineFrames(frames, channels, amplitude));
}
