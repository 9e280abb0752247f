#pragma once

#include "script/script_ref.h"

#include <string>

struct lua_State;
class ScriptRuntime;

// The members of script-created objects. The getter pushes the member and
// returns true, or returns false when the class has no such key; the setter
// takes the value at stack slot 3 or raises. Both raise "instance has been
// destroyed" for a destroyed object.
bool getObjectProperty(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref, const std::string& key);
void setObjectProperty(lua_State* L, ScriptRuntime* runtime, int objectIndex, const std::string& key);
