#pragma once

#include <string>

struct lua_State;

// Strings between scripts and the runtime, byte for byte (zero bytes
// included).
void pushText(lua_State* L, const std::string& text);
std::string checkText(lua_State* L, int index);

// Raises `message` with the position of the function `level` calls up, for
// natives run under helper functions whose own lines mean nothing to the
// script's author.
[[noreturn]] void raiseAtLevel(lua_State* L, int level, const char* message);
