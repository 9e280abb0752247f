/*
 * Shared setup for the sound manager tests. SetUp moves into a fresh folder holding assets/sounds,
 * installs the loopback output and, unless startAudio is cleared, starts audio with the listener
 * at the origin. TearDown undoes these in reverse: audio is shut down before the opener is cleared
 * and the old working folder restored.
 */
#include "audio/sound_test.h"

#include "audio/sound_fixtures.h"
#include "audio/sound_manager.h"

#include <filesystem>

void callEverySoundFunction()
{
    playSound(1, "tone", 1.0f, true, false, {});
    playSound(-1, "tone", 1.0f, false, true, {0.0f, 0.0f, -5.0f});
    updateListener({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f});
    releaseFinishedSounds();
    stopSound(1);
    stopAllSounds();
    shutdownAudio();
}

void SoundTest::SetUp()
{
    previousFolder_ = std::filesystem::current_path().string();
    std::filesystem::create_directories(folder.file("assets/sounds"));
    std::filesystem::current_path(folder.path());
    output.install();
    if (!startAudio)
        return;
    ASSERT_TRUE(initAudio());
    updateListener({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
}

void SoundTest::TearDown()
{
    shutdownAudio();
    setAudioOutputOpener(nullptr);
    std::filesystem::current_path(previousFolder_);
}

void SoundTest::addSine(const std::string& name, int channels, float seconds, float amplitude)
{
    ASSERT_TRUE(writeSineSound(folder.path(), name, channels, seconds, amplitude));
}

float SoundTest::settledLoudness()
{
    // Discards 4400 frames, about 0.1 seconds, then measures the next 8800 frames, 88 whole
    // 100-frame sine periods.
    output.render(4400);
    return output.loudness();
}
