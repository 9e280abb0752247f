#pragma once

#include <string>
#include <vector>

// Test sounds written with libsndfile into a temporary folder.

constexpr int kFixtureRate = 44100;

// A 441 Hz sine at 44100 Hz: whole periods every 100 frames.
std::vector<float> sineFrames(int frames, int channels, float amplitude);

// `format` is a libsndfile subtype such as SF_FORMAT_PCM_16; the container
// is always WAV.
bool writeWavFile(const std::string& path, int channels, int format, const std::vector<float>& interleaved,
                  int rate = kFixtureRate);

// "assets/sounds/<name>.wav" under `folder`: a mono or stereo 16-bit sine.
bool writeSineSound(const std::string& folder, const std::string& name, int channels, float seconds,
                    float amplitude);
