#pragma once

struct lua_State;

// Methods every reference offers, called with method syntax (the receiver is
// argument 1).
int m_findFirstChild(lua_State* L);
int m_findFirstChildOfClass(lua_State* L);
int m_getChildren(lua_State* L);
int m_isA(lua_State* L);
