#pragma once

#include <string>

// The local player's display name: the player list's name for our player id
// when the server gave one, else the signed-in user name.
std::string localPlayerName();
