#pragma once

#include <cstddef>
#include <string>

// One line of the chat window. System lines are drawn without the sender.
struct ChatLine {
    std::string sender;
    std::string text;
    bool system = false;
};

constexpr size_t kChatLogLines = 80;

// The chat window's input line holds this many bytes, its zero included.
constexpr size_t kChatInputBytes = 256;
