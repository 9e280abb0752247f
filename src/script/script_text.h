#pragma once

#include <string>

struct lua_State;

// Strings between scripts and the runtime, byte for byte (zero bytes
// included).
void pushText(lua_State* L, const std::string& text);
std::string checkText(lua_State* L, int index);
