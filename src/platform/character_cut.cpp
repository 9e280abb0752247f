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

namespace {

// Where a cut at `end` keeps whole characters, when what follows it may
// continue the character before it.
size_t lengthBefore(std::string_view text, size_t end)
{
    for (size_t back = 1; back <= 3 && back <= end; ++back) {
        auto byte = static_cast<unsigned char>(text[end - back]);
        if (isContinuationByte(byte))
            continue;
        // A lead whose character reaches past the cut is left out with it;
        // anything else ends before the cut, which falls on a stray byte.
        return characterBytes(byte) > back ? end - back : end;
    }
    return end;
}

}

size_t wholeCharactersLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // Only a continuation byte right after the cut can belong to a
    // character that starts before it, at most three bytes back.
    if (!isContinuationByte(static_cast<unsigned char>(text[maxBytes])))
        return maxBytes;
    return lengthBefore(text, maxBytes);
}

size_t completeCharactersLength(std::string_view text)
{
    return lengthBefore(text, text.size());
}

std::string cutToWholeCharacters(std::string_view text, size_t maxBytes)
{
    return std::string(text.substr(0, wholeCharactersLength(text, maxBytes)));
}
