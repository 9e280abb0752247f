#pragma once

#include <imgui.h>

struct ChatLine;

// Shows the chat and gives its input the keyboard, opened by `key` (Enter
// or keypad Enter). While that key stays down it cannot submit the input:
// holding it must not open the chat and close it again once the key repeats.
void openChatFromKey(ImGuiKey key);
// The chat window in the bottom-left corner: the log over the input line.
void drawChatHud(float uiScale);
// One log line at the cursor: a player's name in its colour (cut to fit
// part of the row when long), then the text wrapped under it.
void drawChatLine(const ChatLine& line);
