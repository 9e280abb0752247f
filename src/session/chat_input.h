#pragma once

#include <cstddef>

constexpr size_t kChatInputBytes = 256;

// Submits the input line: filtered, then sent as a CHAT message when in a
// connected game. The player's own line shows up only when the server relays
// it back. A blank input is left alone; anything else clears the input.
void sendChatMessage();
