#pragma once

struct lua_State;

// Vector3 and Vector2: the metamethods go into the metatable on top of the
// stack, the constructors and constants into the global table on top.
void addVector3Metamethods(lua_State* L);
void addVector3Constructors(lua_State* L);
void addVector2Metamethods(lua_State* L);
void addVector2Constructors(lua_State* L);
