#pragma once

#include "session/chat_line.h"

#include <string>
#include <vector>

// The chat: the log every line goes through (the log itself is in
// session_state.h), the input line and the filter of outgoing messages.

// The only way anything adds a line. System texts are translated now, so the
// log holds what is shown.
void addChatMessage(const std::string& sender, const std::string& text, bool system);

// Submits the input line: filtered, then sent as a CHAT message when in a
// connected game. The player's own line shows up only when the server relays
// it back. A blank input is left alone; anything else clears the input.
void sendChatMessage();

// The outgoing chat filter. Swear words are caught even when spelled out
// with dots or spaces; Vietnamese words only as whole words, so longer
// innocent words that contain them pass.
bool isChatMessageBlocked(const std::string& text);

// Only the ASCII letters and digits of the text, lower-cased.
std::string normalizeForFilter(const std::string& text);
// The words of the text: runs of ASCII letters, digits and bytes of 0x80 or
// above (so UTF-8 letters stay inside their words), ASCII lower-cased.
std::vector<std::string> splitFilterWords(const std::string& text);
