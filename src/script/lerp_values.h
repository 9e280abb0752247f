#pragma once

struct lua_State;

// Pushes the value between two stack values of one interpolable type (numbers,
// Vector3, Color3, Vector2, UDim2, UDim, CFrame) and returns true; for any
// other pair pushes nothing and returns false. Alpha outside [0, 1]
// extrapolates. Never raises.
bool lerpValues(lua_State* L, int fromIndex, int toIndex, float alpha);
