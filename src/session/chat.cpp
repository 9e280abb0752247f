// The chat: the log every line goes through, the input line and what it
// sends, and the filter of outgoing messages.
//
// [SECTION] Chat log
// [SECTION] Input line
// [SECTION] Filter

#include "session/chat.h"

#include "localisation/localisation.h"
#include "platform/text_fields.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "web/web_state.h"

#include <algorithm>
#include <string>

//-----------------------------------------------------------------------------
// [SECTION] Chat log
//-----------------------------------------------------------------------------

void addChatMessage(const std::string& sender, const std::string& text, bool system)
{
    // Empty text adds nothing, so a caller with nothing to show leaves no blank line.
    if (text.empty())
        return;
    // Only system lines go through translate; player text and every sender are kept as given.
    sessionState.chatLog.push_back({sender, system ? translate(text) : text, system});
    // The log holds at most kChatLogLines; each line dropped from the front is counted in
    // chatLinesDropped.
    while (sessionState.chatLog.size() > kChatLogLines) {
        sessionState.chatLog.pop_front();
        ++sessionState.chatLinesDropped;
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Input line
//-----------------------------------------------------------------------------

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(kWhiteSpace);
    // Text made only of whitespace trims to empty, which sendChatMessage then ignores.
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

void addSystemLine(const char* text)
{
    addChatMessage("System", text, true);
}

}

void sendChatMessage()
{
    // The buffer is read only up to its size; an all-blank line returns here and leaves the buffer
    // as it is.
    std::string text = trimmed(stringFromField(sessionState.chatInputBuffer, sizeof(sessionState.chatInputBuffer)));
    if (text.empty())
        return;

    // The filter runs before the connection check, so a blocked message is reported even when
    // offline.
    if (isChatMessageBlocked(text)) {
        addSystemLine("Message blocked by chat filter.");
    } else if (sessionState.appState != AppState::InGame || !gameConnectionUp()) {
        addSystemLine("Chat is available after joining an online game.");
    } else {
        ChatPacket packet {};
        packet.senderId = sessionState.connection.localPlayerId;
        writeTextField(packet.senderName, sizeof(packet.senderName), webState.username);
        writeTextField(packet.text, sizeof(packet.text), text);
        if (!sendGameMessage(PacketType::CHAT, packet))
            addSystemLine("Could not send chat message.");
    }
    // Cleared after a block, an offline notice or a failed send alike, so the text is not kept for
    // a retry.
    sessionState.chatInputBuffer[0] = '\0';
}

//-----------------------------------------------------------------------------
// [SECTION] Filter
//-----------------------------------------------------------------------------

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
    // ASCII only; every byte of a multibyte UTF-8 character fails this test.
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
        // Bytes of 0x80 and up stay in the word, keeping accented UTF-8 words whole so they
        // compare byte for byte with the lists.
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
    // A message that is just "lon" is blocked, while "lon" beside any other word passes this
    // check.
    return words.size() == 1 && listHas(kSingleWords, words.front());
}
