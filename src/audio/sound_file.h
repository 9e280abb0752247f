#pragma once

#include <string>
#include <vector>

// "assets/sounds/<name>.wav", relative to the working directory; only names
// that isValidAssetName accepts may be put in.
std::string soundFilePath(const std::string& name);

// A sound file decoded whole into memory: float samples, interleaved, one or
// two channels.
struct DecodedSound {
    std::vector<float> samples;
    int channels = 0;
    int sampleRate = 0;

    std::size_t frameCount() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Decodes any file libsndfile reads (WAV in any of its sample formats).
// Files with more than two channels are mixed down to mono, since the
// mixer takes only mono and stereo data. A file without samples fails.
bool decodeSoundFile(const std::string& path, DecodedSound& sound, std::string& error);

// Averages the channels of every frame into one.
void mixDownToMono(DecodedSound& sound);
