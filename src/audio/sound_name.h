#pragma once

#include <string>

// Sound names come from the game server and from scripts and end up in a
// file path, so only plain names pass: 1 to 40 ASCII letters, digits, '_'
// or '-'.
bool isValidSoundName(const std::string& name);

// "assets/sounds/<name>.wav", relative to the working directory.
std::string soundFilePath(const std::string& name);
