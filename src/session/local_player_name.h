#pragma once

#include <string>

// The local player's display name: the player list's name for our player id
// when the server gave one, else the signed-in user name.
std::string localPlayerName();
// The name lists show for a player: the local display name for our own id,
// the player list's name for a listed id, else "Player".
std::string listedPlayerName(int playerId);
