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

// A humanoid number from a script: NaN and the infinities are refused with
// "<what> must be a finite number" (they would poison the character's
// health, and every state message after it); finite numbers beyond float's
// range are pinned to its largest value.
float checkHumanoidNumber(lua_State* L, int index, const char* what);
