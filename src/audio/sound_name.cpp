#include "audio/sound_name.h"

namespace {

constexpr std::size_t kMaxNameBytes = 40;

bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}

bool isValidSoundName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    for (char c : name) {
        if (!isNameByte(c))
            return false;
    }
    return true;
}

std::string soundFilePath(const std::string& name)
{
    return "assets/sounds/" + name + ".wav";
}
