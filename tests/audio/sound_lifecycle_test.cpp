// Which sounds the manager keeps, replaces and frees.

#include "audio/sound_fixtures.h"
#include "audio/sound_manager.h"
#include "audio/sound_test.h"

#include <sndfile.h>

namespace {

// Frames per second of the loopback device, so kFramesPerSecond / 5 renders 0.2 seconds.
constexpr int kFramesPerSecond = LoopbackOutput::kRate;

}

class SoundLifecycle : public SoundTest {};

TEST_F(SoundLifecycle, FireAndForgetSoundsPlaySideBySideAndAreFreedOnceEnded)
{
    addSine("short", 1, 0.1f, 0.1f);
    addSine("longer", 1, 0.3f, 0.1f);
    // Negative ids play fire-and-forget: they count as one-shot sounds and are never kept under an
    // id.
    playSound(-1, "longer", 1.0f, false, false, {});
    playSound(-1, "short", 1.0f, false, false, {});
    playSound(-5, "short", 1.0f, false, true, {0.0f, 0.0f, -20.0f});
    EXPECT_EQ(oneShotSoundCount(), 3u);
    EXPECT_EQ(keptSoundCount(), 0u);

    // The loopback device only advances when rendered, so no sound can have ended yet.
    releaseFinishedSounds();
    EXPECT_EQ(oneShotSoundCount(), 3u) << "nothing has been mixed yet";

    // 0.2 seconds outlasts both 0.1-second sounds but not the 0.3-second one.
    output.render(kFramesPerSecond / 5);
    releaseFinishedSounds();
    EXPECT_EQ(oneShotSoundCount(), 1u) << "only the longer sound is still running";

    // Another 0.2 seconds brings the total to 0.4, past the 0.3-second sound.
    output.render(kFramesPerSecond / 5);
    releaseFinishedSounds();
    EXPECT_EQ(oneShotSoundCount(), 0u);
}

TEST_F(SoundLifecycle, FireAndForgetSoundsPastTheLimitAreDroppedUntilSomeEnd)
{
    addSine("short", 1, 0.1f, 0.1f);
    // Twenty calls past the limit: if those were queued rather than dropped, sounds would remain
    // after the release below.
    for (std::size_t i = 0; i < kMaxOneShotSounds + 20; ++i)
        playSound(-1, "short", 1.0f, false, false, {});
    EXPECT_EQ(oneShotSoundCount(), kMaxOneShotSounds);
    // Sounds kept under an id don't count.
    playSound(3, "short", 1.0f, false, false, {});
    EXPECT_TRUE(isSoundKept(3));

    // Every limited sound lasts 0.1 seconds, so a 0.2-second render ends them all and frees room
    // for a new one.
    output.render(kFramesPerSecond / 5);
    releaseFinishedSounds();
    EXPECT_EQ(oneShotSoundCount(), 0u);
    playSound(-1, "short", 1.0f, false, false, {});
    EXPECT_EQ(oneShotSoundCount(), 1u);
}

TEST_F(SoundLifecycle, SameIdReplacesTheKeptSound)
{
    addSine("quiet", 1, 1.0f, 0.02f);
    addSine("loud", 1, 1.0f, 0.08f);
    playSound(7, "loud", 1.0f, true, false, {});
    // Amplitudes 0.08 and 0.02 should give a level ratio of 4, checking that loudness follows the
    // file before the replacement test relies on it.
    float loud = settledLoudness();
    stopSound(7);
    playSound(7, "quiet", 1.0f, true, false, {});
    float quiet = settledLoudness();
    ASSERT_NEAR(loud / quiet, 4.0f, 0.05f);

    // Playing under 7 again without stopSound: if the quiet sound kept going too, the mix would be
    // louder than the loud sound alone.
    playSound(7, "loud", 1.0f, true, false, {});
    EXPECT_EQ(keptSoundCount(), 1u);
    EXPECT_NEAR(settledLoudness() / loud, 1.0f, 0.01f) << "the old sound was not stopped";
}

TEST_F(SoundLifecycle, FailedLoadUnderAKeptIdLeavesTheOldSoundPlaying)
{
    addSine("tone", 1, 1.0f, 0.05f);
    writeWholeFile(folder.file("assets/sounds/garbage.wav"), "RIFF....WAVEnot really a sound file");
    ASSERT_TRUE(writeWavFile(folder.file("assets/sounds/empty.wav"), 1, SF_FORMAT_PCM_16, {}));
    // Playable, but only through a name that leaves the sounds folder.
    ASSERT_TRUE(writeWavFile(folder.file("assets/outside.wav"), 1, SF_FORMAT_PCM_16,
                             sineFrames(kFramesPerSecond, 1, 0.3f)));
    playSound(7, "tone", 1.0f, true, false, {});
    float before = settledLoudness();

    // Each name fails differently: no file, undecodable data, no samples, a path leaving
    // assets/sounds, and two more odd names; none may disturb the sound kept under 7.
    for (const char* name : {"missing", "garbage", "empty", "../outside", "tone.", ""}) {
        SCOPED_TRACE(name);
        playSound(7, name, 1.0f, true, false, {});
        EXPECT_EQ(keptSoundCount(), 1u);
        EXPECT_TRUE(isSoundPlaying(7));
        EXPECT_NEAR(settledLoudness() / before, 1.0f, 0.01f);
    }
}

TEST_F(SoundLifecycle, KeptSoundsAreFreedOnceEndedButLoopingOnesStayUntilStopped)
{
    addSine("blip", 1, 0.1f, 0.1f);
    // Id 3 loops as a positional sound and must outlive the render; ids 4 and 5 play once.
    playSound(3, "blip", 1.0f, true, true, {0.0f, 0.0f, -5.0f});
    playSound(4, "blip", 1.0f, false, false, {});
    // Volume -3 is silence, but the sound still runs its course.
    playSound(5, "blip", -3.0f, false, false, {});
    EXPECT_TRUE(isSoundPlaying(5));

    // Half a second is well past the 0.1-second blip.
    output.render(kFramesPerSecond / 2);
    EXPECT_TRUE(isSoundKept(4)) << "an ended sound stays until released";
    EXPECT_FALSE(isSoundPlaying(4));
    releaseFinishedSounds();
    EXPECT_FALSE(isSoundKept(4));
    EXPECT_FALSE(isSoundKept(5));
    EXPECT_TRUE(isSoundPlaying(3));

    // Stopping an id that holds no sound changes nothing.
    stopSound(99);
    EXPECT_EQ(keptSoundCount(), 1u);
    stopSound(3);
    EXPECT_EQ(keptSoundCount(), 0u);
}

TEST_F(SoundLifecycle, StopAllSoundsFreesBothKindsAndKeepsTheDevice)
{
    addSine("tone", 2, 1.0f, 0.05f);
    playSound(1, "tone", 1.0f, true, false, {});
    // One of each: a kept sound, a kept positional one and a fire-and-forget one.
    playSound(2, "tone", 1.0f, true, true, {0.0f, 0.0f, -20.0f});
    playSound(-1, "tone", 1.0f, false, false, {});
    stopAllSounds();
    EXPECT_EQ(keptSoundCount(), 0u);
    EXPECT_EQ(oneShotSoundCount(), 0u);
    // The check renders after the stop, so a near-zero level shows the sources were silenced, not
    // just forgotten.
    EXPECT_LT(settledLoudness(), 1e-6f);

    // The device stayed open, so playing again needs no new init.
    playSound(1, "tone", 1.0f, true, false, {});
    EXPECT_TRUE(isSoundPlaying(1));
    EXPECT_GT(settledLoudness(), 0.01f);
}

TEST_F(SoundLifecycle, ShutdownFreesEverySoundAndLaterCallsDoNothing)
{
    addSine("tone", 1, 1.0f, 0.05f);
    playSound(1, "tone", 1.0f, true, false, {});
    // A looping sound under a negative id still counts as one-shot, so shutdown must free both
    // kinds.
    playSound(-1, "tone", 1.0f, true, false, {});
    EXPECT_TRUE(initAudio()) << "a second init while running is a no-op";
    // A count of 1 shows the second init opened no new device.
    EXPECT_EQ(output.timesOpened(), 1);

    shutdownAudio();
    EXPECT_FALSE(audioState.audioAvailable);
    EXPECT_EQ(keptSoundCount(), 0u);
    EXPECT_EQ(oneShotSoundCount(), 0u);

    callEverySoundFunction();
    EXPECT_EQ(keptSoundCount(), 0u);
    EXPECT_EQ(oneShotSoundCount(), 0u);

    // Nothing restarts audio on its own, but init may be called again.
    ASSERT_TRUE(initAudio());
    EXPECT_EQ(output.timesOpened(), 2);
    playSound(1, "tone", 1.0f, true, false, {});
    EXPECT_GT(settledLoudness(), 0.01f);
}
