#pragma once

#include "script/script_ref.h"

#include <string>

struct lua_State;
class ScriptRuntime;

// The members of the built-in kinds (services, parts, players, characters,
// humanoids, root parts, tweens, data stores, signals, connections): pushes
// the member and returns true, or returns false when the kind has no such key.
bool pushBuiltinMember(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref, const std::string& key);

// The setters of the built-in kinds; the new value is at stack slot 3. Each
// raises its own error for keys it doesn't accept.
void setPlayerProperty(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key);
void setHumanoidProperty(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key);
void setRootPartProperty(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key);
