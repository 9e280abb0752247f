#pragma once

#include "script/datatype_values.h"

struct lua_State;

// Color3: metamethods into the metatable on top of the stack, constructors
// into the global table on top.
void addColor3Metamethods(lua_State* L);
void addColor3Constructors(lua_State* L);

// Each channel into [0, 1], NaN to 0: a color an object keeps must be one
// drawing can use.
Color3 clampedColor(const Color3& c);

// Hue wraps with period 1; saturation and value are not clamped.
Color3 color3FromHSV(float h, float s, float v);
