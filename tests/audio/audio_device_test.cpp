// Starting the sound manager: with and without a device, and again after a
// failure.

#include "audio/sound_fixtures.h"
#include "audio/sound_manager.h"
#include "audio/sound_test.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

class AudioStart : public SoundTest {
protected:
    // Clears startAudio so SetUp installs the loopback output but never calls initAudio, leaving
    // each test to start audio itself.
    AudioStart() { startAudio = false; }
};

TEST_F(AudioStart, EveryFunctionDoesNothingBeforeInit)
{
    addSine("tone", 1, 1.0f, 0.05f);
    callEverySoundFunction();
    EXPECT_FALSE(audioState.audioAvailable);
    EXPECT_EQ(keptSoundCount(), 0u);
    EXPECT_EQ(oneShotSoundCount(), 0u);
    // timesOpened staying 0 shows that none of the calls, playSound included, opened the loopback
    // device.
    EXPECT_EQ(output.timesOpened(), 0);
}

TEST_F(AudioStart, FailedInitLeavesAudioOffAndTheNextInitTriesAgain)
{
    addSine("tone", 1, 1.0f, 0.05f);
    int attempts = 0;
    // The opener returns a default AudioOutput, on which initAudio fails; counting attempts shows
    // that each failed init calls the opener again rather than remembering the failure.
    setAudioOutputOpener([&attempts] {
        ++attempts;
        return AudioOutput {};
    });
    EXPECT_FALSE(initAudio());
    EXPECT_FALSE(audioState.audioAvailable);
    playSound(1, "tone", 1.0f, true, false, {});
    EXPECT_EQ(keptSoundCount(), 0u);
    EXPECT_FALSE(initAudio());
    EXPECT_EQ(attempts, 2);

    // Installing the loopback output replaces the failing opener, so the third init succeeds.
    output.install();
    ASSERT_TRUE(initAudio());
    playSound(1, "tone", 1.0f, true, false, {});
    EXPECT_TRUE(isSoundPlaying(1));
    EXPECT_GT(settledLoudness(), 0.01f);
}

namespace {

// Runs the probe on the default output path with the given driver list.
int runProbe(const std::string& scenario, const std::string& drivers, std::string& output)
{
    // Returns -2 when the sounds can't be written and -3 when the probe can't start, apart from
    // the probe's own exit codes 0 and 1.
    TempDir folder;
    if (!writeSineSound(folder.path(), "blip", 1, 0.05f, 0.1f) ||
        !writeSineSound(folder.path(), "tone", 1, 1.0f, 0.1f))
        return -2;
    ChildProcess probe;
    // ALSOFT_DRIVERS is set only in the child's environment; the probe's printed failures land in
    // output.txt, which is read back for the test message.
    if (!probe.start({ZORV_AUDIO_PROBE_PATH, scenario}, folder.path(),
                     {{"ALSOFT_DRIVERS", drivers}}, folder.file("output.txt")))
        return -3;
    int code = probe.wait(std::chrono::seconds(30));
    output = readWholeFile(folder.file("output.txt"));
    return code;
}

}

TEST(AudioDefaultDevice, WithoutAnyDeviceAudioIsUnavailable)
{
    std::string output;
    // "no-such-driver" names no driver, so the default device can't open.
    EXPECT_EQ(runProbe("unavailable", "no-such-driver", output), 0) << output;
}

TEST(AudioDefaultDevice, OpenAlSoftsNullDriverPlaysAndFreesSounds)
{
    std::string output;
    EXPECT_EQ(runProbe("plays", "null", output), 0) << output;
}
