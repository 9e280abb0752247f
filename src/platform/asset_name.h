#pragma once

#include <string>

// Asset names (sounds, images) come from the game server and from scripts and
// end up in a file path under "assets/", so only plain names pass: 1 to 40
// ASCII letters, digits, '_' or '-'.
bool isValidAssetName(const std::string& name);
