#pragma once

#include <string>

struct lua_State;
class ScriptRuntime;

// The members of the world's parts. Both resolve the part first, so a part
// gone from the world raises "part no longer exists" for any key. The getter
// pushes the member and returns true, or returns false for a key it doesn't
// hold; the setter takes the value at stack slot 3 or raises.
bool pushPartMember(lua_State* L, ScriptRuntime* runtime, int partIndex, const std::string& key);
void setPartProperty(lua_State* L, ScriptRuntime* runtime, int partIndex, const std::string& key);
