#pragma once

#include <string>

// "assets/sounds/<name>.wav", relative to the working directory; only names
// that isValidAssetName accepts may be put in.
std::string soundFilePath(const std::string& name);
