#pragma once

#include <string>

struct lua_State;
class ScriptRuntime;

// The binary value list of remote events, remote functions and data-store
// values. Both return failure (false, -1) without raising.
bool writeValues(lua_State* L, int first, int last, ScriptRuntime* runtime, std::string& out, bool network);
int readValues(lua_State* L, const std::string& payload, ScriptRuntime* runtime);
