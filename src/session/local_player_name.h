#pragma once

#include <string>

// The local player's name as the server listed it; the signed-in username
// until the list names the player.
std::string localPlayerName();
// A player's name from the player list; "Player" when the id is not listed.
std::string listedPlayerName(int playerId);
