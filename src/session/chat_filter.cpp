#include "session/chat_filter.h"

#include <algorithm>

namespace {

// Matched anywhere inside the letters and digits of a message.
const char* const kEnglishWords[] = {"fuck", "shit", "bitch", "cunt", "asshole", "bastard"};

// Matched as whole words: the words themselves, their usual abbreviations
// and one unaccented spelling that means nothing else.
const char* const kVietnameseWords[] = {
    "địt", "đụ", "đéo", "lồn", "cặc", "buồi", "đĩ",
    "dm", "dmm", "dcm", "vcl", "vkl", "clm", "cmm", "dit",
};

// Unaccented spellings that are also ordinary words: blocked only when the
// whole message is that one word.
const char* const kSingleWords[] = {"du", "deo", "lon", "cac"};

bool isAsciiLetterOrDigit(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

char asciiLower(unsigned char byte)
{
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
}

template <size_t N>
bool listHas(const char* const (&list)[N], const std::string& word)
{
    return std::any_of(std::begin(list), std::end(list), [&](const char* entry) { return word == entry; });
}

}

std::string normalizeForFilter(const std::string& text)
{
    std::string letters;
    for (unsigned char byte : text)
        if (isAsciiLetterOrDigit(byte))
            letters += asciiLower(byte);
    return letters;
}

std::vector<std::string> splitFilterWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (unsigned char byte : text) {
        if (isAsciiLetterOrDigit(byte) || byte >= 0x80) {
            word += asciiLower(byte);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool isChatMessageBlocked(const std::string& text)
{
    std::string letters = normalizeForFilter(text);
    for (const char* entry : kEnglishWords)
        if (letters.find(entry) != std::string::npos)
            return true;
    std::vector<std::string> words = splitFilterWords(text);
    for (const std::string& word : words)
        if (listHas(kVietnameseWords, word))
            return true;
    return words.size() == 1 && listHas(kSingleWords, words.front());
}
