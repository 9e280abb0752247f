// Levels of the rendered mix: volume, distance fading and the listener.

#include "audio/sound_manager.h"
#include "audio/sound_test.h"

#include <cmath>
#include <limits>

namespace {

// Even at volume 10 the peak, 0.4, stays inside the -1 to 1 sample range.
constexpr float kAmplitude = 0.04f;

struct LevelCase {
    // The level expected relative to the reference level measured first.
    float input; // a volume, or a distance from the listener
    float expectedRatio;
};

}

class SoundMixing : public SoundTest {};

TEST_F(SoundMixing, VolumeScalesTheFileLevelClampedTo0To10)
{
    addSine("tone", 1, 1.0f, kAmplitude);
    playSound(1, "tone", 1.0f, true, false, {});
    float unit = settledLoudness();
    ASSERT_GT(unit, 0.01f);

    // Out-of-range volumes are clamped: 25 and infinity play as 10, while -3 and NaN play as
    // silence.
    const LevelCase cases[] = {
        {0.5f, 0.5f},
        {10.0f, 10.0f},
        {25.0f, 10.0f},
        {std::numeric_limits<float>::infinity(), 10.0f},
        {-3.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const LevelCase& level : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << level.input);
        // Each case starts from an empty mix, so only the new volume is measured.
        stopAllSounds();
        playSound(1, "tone", level.input, true, false, {});
        EXPECT_NEAR(settledLoudness() / unit, level.expectedRatio, 0.01f);
    }
}

TEST_F(SoundMixing, PositionalSoundFadesLinearlyFrom10To150)
{
    const glm::vec3 listener {30.0f, 2.0f, -7.0f};
    const glm::vec3 facing {1.0f, 0.0f, 0.0f};
    updateListener(listener, facing);
    // Linear from full at 10 to none at 150: 80 is 70 of the 140 units, giving 0.5; 115 is 105 of
    // them, leaving 0.25.
    const LevelCase cases[] = {{10.0f, 1.0f}, {80.0f, 0.5f}, {115.0f, 0.25f}, {150.0f, 0.0f}, {200.0f, 0.0f}};

    // Stereo files fade too, not only mono ones.
    for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channel(s)");
        addSine("tone", channels, 1.0f, kAmplitude);
        stopAllSounds();
        // Five units ahead is inside the full-level distance, giving the reference.
        playSound(1, "tone", 1.0f, true, true, listener + facing * 5.0f);
        float near = settledLoudness();
        ASSERT_GT(near, 0.01f);
        for (const LevelCase& level : cases) {
            SCOPED_TRACE(testing::Message() << "distance " << level.input);
            stopAllSounds();
            playSound(1, "tone", 1.0f, true, true, listener + facing * level.input);
            EXPECT_NEAR(settledLoudness() / near, level.expectedRatio, 0.01f);
        }

        // The listener moving up to the sound brings it back to full level.
        updateListener(listener + facing * 198.0f, facing);
        EXPECT_NEAR(settledLoudness() / near, 1.0f, 0.01f);
        updateListener(listener, facing);
    }
}

TEST_F(SoundMixing, NonPositionalSoundIgnoresTheListener)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channel(s)");
        addSine("tone", channels, 1.0f, kAmplitude);
        updateListener({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        stopAllSounds();
        // Its position is ignored as well.
        playSound(1, "tone", 1.0f, true, false, {400.0f, 0.0f, 0.0f});
        float atOrigin = settledLoudness();
        ASSERT_GT(atOrigin, 0.01f);

        // Moving and turning the listener must leave the level unchanged.
        updateListener({500.0f, -40.0f, 900.0f}, {1.0f, 0.0f, 1.0f});
        EXPECT_NEAR(settledLoudness() / atOrigin, 1.0f, 0.001f);
    }
}

TEST_F(SoundMixing, PositionalSoundIsHeardFromItsSide)
{
    // Listener facing -Z: +X is to its right.
    for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channel(s)");
        addSine("tone", channels, 1.0f, kAmplitude);
        stopAllSounds();
        // Five units along +X, with SetUp's listener at the origin facing -Z.
        playSound(1, "tone", 1.0f, true, true, {5.0f, 0.0f, 0.0f});
        // Lets the new sound settle before the channel levels are measured.
        output.render(4400);
        LoopbackOutput::StereoLoudness level = output.channelLoudness();
        EXPECT_GT(level.right, 2.0f * level.left);
    }
}
