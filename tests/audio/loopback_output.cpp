/*
 * Routes the sound manager's output into an OpenAL Soft loopback device and measures what it
 * renders. install registers an opener that initAudio calls, which records the new device and
 * counts openings; render pulls interleaved stereo float frames from that device, and loudness and
 * channelLoudness reduce one render to root mean square levels. render needs the device from the
 * last successful initAudio. The define must come before alext.h so the SOFT extension functions
 * get declared.
 */
#define AL_ALEXT_PROTOTYPES
#include "audio/loopback_output.h"

#include "audio/sound_manager.h"

#include <AL/alext.h>
#include <cmath>

void LoopbackOutput::install()
{
    setAudioOutputOpener([this] {
        device_ = alcLoopbackOpenDeviceSOFT(nullptr);
        ++timesOpened_;
        return AudioOutput {device_,
                            {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                             ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                             ALC_FALSE}};
    });
}

std::vector<float> LoopbackOutput::render(int frames)
{
    // Two floats per frame: the default 8800 frames fill 17600 samples.
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    alcRenderSamplesSOFT(device_, samples.data(), frames);
    return samples;
}

namespace {

// Root mean square of every `stride`-th sample from `first` on.
float rootMeanSquare(const std::vector<float>& samples, std::size_t first, std::size_t stride)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = first; i < samples.size(); i += stride, ++count)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

}

float LoopbackOutput::loudness(int frames)
{
    return rootMeanSquare(render(frames), 0, 1);
}

LoopbackOutput::StereoLoudness LoopbackOutput::channelLoudness(int frames)
{
    std::vector<float> samples = render(frames);
    return {rootMeanSquare(samples, 0, 2), rootMeanSquare(samples, 1, 2)};
}
