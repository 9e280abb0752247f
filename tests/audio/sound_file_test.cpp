// Decoding sound files and the sound name rule.

#include "audio/sound_file.h"
#include "audio/sound_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

namespace {

// One sample format to round-trip: a libsndfile subtype and how far a decoded sample may stray
// from the one written.
struct FormatCase {
    const char* label;
    int format;
    float tolerance; // the format's quantisation step
};

}

TEST(SoundFile, DecodesEverySampleFormatToFloat)
{
    TempDir folder;
    // Float has zero tolerance because 32-bit float stores the written samples exactly.
    const FormatCase cases[] = {
        {"8-bit", SF_FORMAT_PCM_U8, 1.0f / 64},
        {"16-bit", SF_FORMAT_PCM_16, 1.0f / 16384},
        {"24-bit", SF_FORMAT_PCM_24, 1e-5f},
        {"float", SF_FORMAT_FLOAT, 0.0f},
    };
    std::vector<float> stereo = sineFrames(500, 2, 0.5f);
    // Negating the right channel makes a swapped or duplicated channel fail the comparison.
    for (int frame = 0; frame < 500; ++frame)
        stereo[frame * 2 + 1] = -stereo[frame * 2]; // tell the channels apart

    for (const FormatCase& format : cases) {
        SCOPED_TRACE(format.label);
        std::string path = folder.file(std::string(format.label) + ".wav");
        // Written at 22050 Hz rather than the fixture rate, so sampleRate must come from the file.
        ASSERT_TRUE(writeWavFile(path, 2, format.format, stereo, 22050));
        DecodedSound sound;
        std::string error;
        ASSERT_TRUE(decodeSoundFile(path, sound, error)) << error;
        EXPECT_EQ(sound.channels, 2);
        EXPECT_EQ(sound.sampleRate, 22050);
        ASSERT_EQ(sound.samples.size(), stereo.size());
        for (std::size_t i = 0; i < stereo.size(); ++i)
            ASSERT_NEAR(sound.samples[i], stereo[i], format.tolerance) << "sample " << i;
    }
}

TEST(SoundFile, MoreThanTwoChannelsAreMixedDownToMono)
{
    TempDir folder;
    std::vector<float> threeChannels;
    // Each frame holds 0.3, -0.6 and 0.9; their mean, 0.6 / 3 = 0.2, is what every mono sample
    // must equal.
    for (int frame = 0; frame < 100; ++frame)
        threeChannels.insert(threeChannels.end(), {0.3f, -0.6f, 0.9f});
    ASSERT_TRUE(writeWavFile(folder.file("three.wav"), 3, SF_FORMAT_FLOAT, threeChannels));

    DecodedSound sound;
    std::string error;
    ASSERT_TRUE(decodeSoundFile(folder.file("three.wav"), sound, error)) << error;
    EXPECT_EQ(sound.channels, 1);
    ASSERT_EQ(sound.frameCount(), 100u);
    for (float sample : sound.samples)
        ASSERT_NEAR(sample, 0.2f, 1e-6f);
}

TEST(SoundFile, UnreadableFilesFailWithAReason)
{
    TempDir folder;
    writeWholeFile(folder.file("garbage.wav"), "RIFF....WAVEfmt this is not a sound");
    writeWholeFile(folder.file("zero-bytes.wav"), "");
    // A valid WAV with no frames counts as unreadable, just like the missing file and the empty
    // name below.
    ASSERT_TRUE(writeWavFile(folder.file("no-samples.wav"), 1, SF_FORMAT_PCM_16, {}));

    // Each failure must also leave the samples empty, so a caller never sees a half-filled sound.
    for (const char* name : {"garbage.wav", "zero-bytes.wav", "no-samples.wav", "missing.wav", ""}) {
        SCOPED_TRACE(name);
        DecodedSound sound;
        std::string error;
        EXPECT_FALSE(decodeSoundFile(folder.file(name), sound, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(sound.samples.empty());
    }
}

TEST(SoundName, NamesBecomePathsUnderTheSoundsFolder)
{
    EXPECT_EQ(soundFilePath("boom"), "assets/sounds/boom.wav");
}
