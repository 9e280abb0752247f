#pragma once

#include <deque>
#include <string>

// One line of the chat window. System lines are drawn without the sender.
struct ChatLine {
    std::string sender;
    std::string text;
    bool system = false;
};

constexpr size_t kChatLogLines = 80;

// The only way anything adds a line. System texts are translated now, so the
// log holds what is shown.
void addChatMessage(const std::string& sender, const std::string& text, bool system);
