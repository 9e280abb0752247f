#pragma once

#include "script/datatype_values.h"

#include <glm/vec3.hpp>

struct lua_State;

// Datatype values are immutable userdata carrying their type's registry
// metatable. The push functions make a new value; the check functions return a
// copy of the value at a stack index or raise Luau's argument-type error
// naming the expected type.
void pushVector3(lua_State* L, const glm::vec3& v);
void pushVector2(lua_State* L, const Vector2& v);
void pushColor3(lua_State* L, const Color3& c);
void pushUDim(lua_State* L, float scale, float offset);
void pushUDim(lua_State* L, const UDim& u);
void pushUDim2(lua_State* L, const UDim2& u);
void pushCFrame(lua_State* L, const CFrame& cf);

glm::vec3 checkVector3(lua_State* L, int index);
Vector2 checkVector2(lua_State* L, int index);
Color3 checkColor3(lua_State* L, int index);
UDim checkUDim(lua_State* L, int index);
UDim2 checkUDim2(lua_State* L, int index);
CFrame checkCFrame(lua_State* L, int index);

// An optional number argument: absent or nil gives the default; anything
// else must be a number. Narrowed to float, as every component is.
float optComponent(lua_State* L, int index);
// The locked metatable every datatype shares the frame of: __type set to the
// type name, __metatable to the locked text. Left on top of the stack.
void newDatatypeMetatable(lua_State* L, const char* typeName);
