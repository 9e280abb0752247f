/*
 * Holds one process-wide opener that openAudioOutput calls when set; otherwise it opens the
 * default device with no context attributes.
 */
#include "audio/audio_output.h"

namespace {

AudioOutputOpener& installedOpener()
{
    static AudioOutputOpener opener;
    return opener;
}

}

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
