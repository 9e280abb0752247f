#pragma once

#include <glm/vec3.hpp>

struct lua_State;
class ScriptRuntime;

// Puts a player's character at a position. Only a server runtime may: the
// server would undo a client's move, so a client runtime raises instead.
void moveCharacter(lua_State* L, ScriptRuntime* runtime, int playerId, const glm::vec3& position);
