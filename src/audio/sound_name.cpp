/*
 * Joins a sound name between the sounds folder and a .wav suffix.
 */
#include "audio/sound_name.h"

std::string soundFilePath(const std::string& name)
{
    return "assets/sounds/" + name + ".wav";
}
