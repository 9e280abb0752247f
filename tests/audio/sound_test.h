#pragma once

#include "audio/loopback_output.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>

// Calls each of the seven sound manager functions once, playing "tone" kept
// under id 1 and fire-and-forget; used to show they do nothing while audio
// is off. Ends with a shutdown.
void callEverySoundFunction();

// Runs each test in a fresh temporary folder (the sound manager reads
// "assets/sounds/" from the working directory) with the sound manager
// started on a loopback device and the listener at the origin facing -Z.
// Sound files are written under folder "assets/sounds/".
class SoundTest : public ::testing::Test {
protected:
    // Fixtures that test starting the sound manager itself clear this.
    bool startAudio = true;

    void SetUp() override;
    void TearDown() override;

    void addSine(const std::string& name, int channels, float seconds, float amplitude);
    // Lets a new sound's gain ramp in, then measures the mix over whole
    // periods of the fixtures' sine.
    float settledLoudness();

    TempDir folder;
    LoopbackOutput output;

private:
    std::string previousFolder_;
};
