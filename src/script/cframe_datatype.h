#pragma once

struct lua_State;

// CFrame: metamethods into the metatable on top of the stack, constructors
// and the identity constant into the global table on top.
void addCFrameMetamethods(lua_State* L);
void addCFrameConstructors(lua_State* L);
