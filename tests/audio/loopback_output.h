#pragma once

#include <AL/alc.h>
#include <vector>

// OpenAL Soft's loopback device as the sound manager's output: nothing needs
// a sound card, and the test renders the mix itself, so the samples are
// exact and no time passes between renders. Stereo float output without
// HRTF or limiter, so levels come out unshaped.
class LoopbackOutput {
public:
    static constexpr int kRate = 44100;

    // Makes the next initAudio open this loopback device.
    void install();
    int timesOpened() const { return timesOpened_; }

    // Interleaved stereo frames. Only while the sound manager holds the device.
    std::vector<float> render(int frames);
    // Root mean square over both channels of `frames` rendered frames.
    float loudness(int frames = 8800);
    struct StereoLoudness {
        float left;
        float right;
    };
    StereoLoudness channelLoudness(int frames = 8800);

private:
    ALCdevice* device_ = nullptr;
    int timesOpened_ = 0;
};
