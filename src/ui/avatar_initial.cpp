#include "ui/avatar_initial.h"

#include "platform/character_cut.h"

namespace {

// Bytes in the character a lead byte starts; 0 for a byte that can't start one.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}

std::string avatarInitial(const std::string& name)
{
    if (name.empty())
        return "";
    int length = sequenceLength(static_cast<unsigned char>(name[0]));
    if (length == 0 || int(name.size()) < length)
        return "?";
    for (int i = 1; i < length; ++i) {
        if (!isContinuationByte(static_cast<unsigned char>(name[i])))
            return "?";
    }
    return name.substr(0, length);
}
