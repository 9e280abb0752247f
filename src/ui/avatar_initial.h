#pragma once

#include <string>

// The letter shown on a player's avatar: the name's first whole UTF-8
// character (a Vietnamese letter takes two or three bytes). Empty for an
// empty name; a name that starts with bytes that are no UTF-8 character
// shows "?".
std::string avatarInitial(const std::string& name);
