#pragma once

struct lua_State;

// The methods of players, characters and humanoids. Each resolves the player
// first, so a player who left raises "player has left the game".
int m_kick(lua_State* L);
int m_moveTo(lua_State* L);
int m_pivotTo(lua_State* L);
int m_takeDamage(lua_State* L);
int m_equipTool(lua_State* L);
int m_unequipTools(lua_State* L);
