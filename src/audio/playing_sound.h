#pragma once

#include "audio/sound_file.h"

#include <AL/al.h>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

// One sound of the manager: an OpenAL buffer holding the decoded samples and
// the source that plays it. Needs the manager's context to be current.
class PlayingSound {
public:
    // Uploads the samples; the source is set up but not started. Null with
    // a message when the mixer refuses the data.
    static std::unique_ptr<PlayingSound> create(const DecodedSound& decoded, std::string& error);
    ~PlayingSound();
    PlayingSound(const PlayingSound&) = delete;
    PlayingSound& operator=(const PlayingSound&) = delete;

    void setVolume(float volume);
    void setLooping(bool looped);
    // Placed in the world with linear fading between 10 and 150 units.
    // `spatializeAnyLayout` makes stereo data fade too; without it only mono
    // data is placed, so callers mix stereo down first.
    void placeInWorld(glm::vec3 position, bool spatializeAnyLayout);
    // Kept on the listener, unplaced: plays at its volume wherever the
    // listener is.
    void placeOnListener(bool spatializeAnyLayout);
    bool start();

    bool playing() const;
    // Started and played to its end.
    bool finished() const;

private:
    PlayingSound() = default;

    ALuint buffer_ = 0;
    ALuint source_ = 0;
};
