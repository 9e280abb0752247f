// Drives the sound manager through its default output device, in a process
// of its own so that OpenAL Soft reads ALSOFT_DRIVERS from this process's
// environment. Runs in a folder holding "assets/sounds/blip.wav" (short) and
// "assets/sounds/tone.wav". Exits 0 when the scenario behaved, else prints
// what didn't and exits 1.
//
//   audio_probe unavailable    no device can open: every call does nothing
//   audio_probe plays          a device opens: sounds play and end in real time

#include "audio/sound_manager.h"
#include "audio/sound_test.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int failures = 0;

void check(bool holds, const char* what)
{
    if (!holds) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

void unavailable()
{
    check(!initAudio(), "init fails without a device");
    check(!audioState.audioAvailable, "audio stays off");
    callEverySoundFunction();
    check(keptSoundCount() == 0 && oneShotSoundCount() == 0, "nothing is played");
    check(!initAudio(), "a second init tries again and fails again");
}

void plays()
{
    check(initAudio(), "init opens the default device");
    playSound(-1, "blip", 1.0f, false, false, {});
    playSound(5, "tone", 1.0f, true, true, {0.0f, 0.0f, -20.0f});
    check(oneShotSoundCount() == 1 && isSoundPlaying(5), "both sounds start");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (oneShotSoundCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        updateListener({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        releaseFinishedSounds();
    }
    check(oneShotSoundCount() == 0, "the short sound is freed once the device has played it");
    check(isSoundPlaying(5), "the looping sound keeps playing");
    shutdownAudio();
    check(!audioState.audioAvailable && keptSoundCount() == 0, "shutdown closes the device and frees the sounds");
}

}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "unavailable") == 0)
        unavailable();
    else if (argc == 2 && std::strcmp(argv[1], "plays") == 0)
        plays();
    else
        check(false, "usage: audio_probe unavailable|plays");
    return failures == 0 ? 0 : 1;
}
