#pragma once

#include <imgui.h>
#include <string>
#include <vector>

// One line of the player list: a player (label empty), a team header or the
// closing "+N more" line.
struct PlayerListRow {
    int playerId = -1;
    std::string label;
    ImVec4 color {0.78f, 0.84f, 0.94f, 0.60f};
    bool isOverflow = false;
};

// The players shown in lists: the local player first, then the player
// list's order.
std::vector<int> playerListIds();
// Statistic keys shown as columns (at most three).
std::vector<std::string> playerListColumns();
// At most `maxRows` rows (the last then says how many players it left
// out), grouped by team when the game has teams.
std::vector<PlayerListRow> playerListRows(size_t maxRows);

// The card in the top-right corner; a row click opens that player's card.
void drawPlayerList(float uiScale);
