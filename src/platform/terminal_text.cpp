#include "platform/terminal_text.h"

#include "platform/character_cut.h"

#include <algorithm>
#include <iterator>

namespace {

// Well-formed UTF-8 by its lead byte: the range its second byte must lie in
// (which rules out overlong forms, surrogates and code points past
// U+10FFFF) and its length; any later byte is 0x80 to 0xBF.
struct LeadRow {
    unsigned char leadLow, leadHigh, secondLow, secondHigh;
    size_t length;
};
constexpr LeadRow kLeadRows[] = {
    {0xc2, 0xdf, 0x80, 0xbf, 2}, {0xe0, 0xe0, 0xa0, 0xbf, 3}, {0xe1, 0xec, 0x80, 0xbf, 3},
    {0xed, 0xed, 0x80, 0x9f, 3}, {0xee, 0xef, 0x80, 0xbf, 3}, {0xf0, 0xf0, 0x90, 0xbf, 4},
    {0xf1, 0xf3, 0x80, 0xbf, 4}, {0xf4, 0xf4, 0x80, 0x8f, 4},
};

// The characters past ASCII shown as '?': the marks that turn the direction
// of text (U+0080 to U+009F are found by their lead byte).
constexpr std::string_view kDirectionMarks[] = {
    "\xd8\x9c",     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac",
    "\xe2\x80\xad", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9",
};

constexpr std::string_view kReplacement = "\xef\xbf\xbd";
constexpr std::string_view kCutMark = "...";

// How long the character `text` starts with is: 0 when its first byte
// begins no well-formed one.
size_t characterLength(std::string_view text)
{
    auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return 1;
    for (const LeadRow& row : kLeadRows) {
        if (lead < row.leadLow || lead > row.leadHigh)
            continue;
        if (text.size() < row.length)
            return 0;
        auto second = static_cast<unsigned char>(text[1]);
        if (second < row.secondLow || second > row.secondHigh)
            return 0;
        for (size_t i = 2; i < row.length; ++i)
            if (!isContinuationByte(static_cast<unsigned char>(text[i])))
                return 0;
        return row.length;
    }
    return 0;
}

bool isControl(std::string_view character)
{
    auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return first < 0x20 || first == 0x7f;
    if (first == 0xc2 && static_cast<unsigned char>(character[1]) <= 0x9f)
        return true;
    return std::find(std::begin(kDirectionMarks), std::end(kDirectionMarks), character) != std::end(kDirectionMarks);
}

}

std::string terminalLine(std::string_view line)
{
    bool cut = line.size() > kTerminalLineBytes;
    if (cut)
        line = line.substr(0, wholeCharactersLength(line, kTerminalLineBytes));
    std::string shown;
    shown.reserve(line.size() + kCutMark.size());
    while (!line.empty()) {
        size_t length = characterLength(line);
        std::string_view character = line.substr(0, std::max<size_t>(length, 1));
        if (length == 0)
            shown += kReplacement;
        else if (isControl(character))
            shown += '?';
        else
            shown += character;
        line.remove_prefix(character.size());
    }
    if (cut)
        shown += kCutMark;
    return shown;
}
