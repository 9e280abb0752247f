#include "platform/character_cut.h"

size_t characterBytes(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    return 1;
}

bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

size_t wholeCharactersLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // Only a continuation byte right after the cut can belong to a
    // character that starts before it, at most three bytes back.
    if (!isContinuationByte(static_cast<unsigned char>(text[maxBytes])))
        return maxBytes;
    for (size_t back = 1; back <= 3 && back <= maxBytes; ++back) {
        auto byte = static_cast<unsigned char>(text[maxBytes - back]);
        if (isContinuationByte(byte))
            continue;
        // A lead whose character reaches past the cut is left out with it;
        // anything else ends before the cut, which falls on a stray byte.
        return characterBytes(byte) > back ? maxBytes - back : maxBytes;
    }
    return maxBytes;
}

std::string cutToWholeCharacters(std::string_view text, size_t maxBytes)
{
    return std::string(text.substr(0, wholeCharactersLength(text, maxBytes)));
}
