#pragma once

#include <string>
#include <vector>

// The outgoing chat filter. Swear words are caught even when spelled out
// with dots or spaces; Vietnamese words only as whole words, so longer
// innocent words that contain them pass.
bool isChatMessageBlocked(const std::string& text);

// Only the ASCII letters and digits of the text, lower-cased.
std::string normalizeForFilter(const std::string& text);
// The words of the text: runs of ASCII letters, digits and bytes of 0x80 or
// above (so UTF-8 letters stay inside their words), ASCII lower-cased.
std::vector<std::string> splitFilterWords(const std::string& text);
