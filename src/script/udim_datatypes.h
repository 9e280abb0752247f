#pragma once

#include "script/datatype_values.h"

struct lua_State;

// UDim and UDim2: metamethods into the metatable on top of the stack,
// constructors into the global table on top.
void addUDimMetamethods(lua_State* L);
void addUDimConstructors(lua_State* L);
void addUDim2Metamethods(lua_State* L);
void addUDim2Constructors(lua_State* L);

// from + (to - from) * alpha, field by field.
UDim2 lerpUDim2(const UDim2& from, const UDim2& to, float alpha);
