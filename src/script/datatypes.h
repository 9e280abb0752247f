#pragma once

// The script datatypes (Vector3, Vector2, Color3, UDim, UDim2, CFrame) as Luau
// values.
//
// [SECTION] Registration
// [SECTION] Values on the stack
// [SECTION] Members
// [SECTION] Each type's metatable and constructors
// [SECTION] Interpolation

#include "script/datatype_values.h"
#include "script/script_refs.h"

#include <glm/vec3.hpp>
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

struct lua_State;

//-----------------------------------------------------------------------------
// [SECTION] Registration
//-----------------------------------------------------------------------------

// Installs the datatype metatables, their constructor tables and the Enum
// table into a new state, before it is sandboxed.
void registerDatatypes(lua_State* L);

//-----------------------------------------------------------------------------
// [SECTION] Values on the stack
//-----------------------------------------------------------------------------

// Datatype values are immutable userdata with a userdata tag of their type's
// own (after the object references' kInstanceTag), whose metatable is also
// the registry's under the type name: telling a type apart is one integer
// compare and making a value reads no table. The push functions make a new
// value; the check functions return a copy of the value at a stack index or
// raise Luau's argument-type error naming the expected type.
enum DatatypeTag : int {
    kVector3Tag = 2,
    kVector2Tag,
    kColor3Tag,
    kCFrameTag,
    kUDim2Tag,
    kUDimTag,
    // Tags from kVector3Tag to this one are datatypes.
    kLastDatatypeTag = kUDimTag,
};

// True when the value at a stack index is a datatype value of that tag.
// Never raises.
bool isDatatype(lua_State* L, int index, int tag);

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

// Pushes the components of a datatype as "%g" texts (after widening to double)
// joined by ", ", wrapped as the pattern asks: each '%' in the pattern takes
// the next component.
void pushComponentText(lua_State* L, const char* pattern, std::initializer_list<float> components);

//-----------------------------------------------------------------------------
// [SECTION] Members
//-----------------------------------------------------------------------------

// A member a script reads from a datatype value: its name and what a read
// pushes, given the value's bytes (datatypeValue copies them out), or the
// method a read hands out (the runtime's one closure of it, made up front).
// Each type's members are a table; reads find a row by the key's atom
// (every member name has one, see kind_dispatch.h), without comparing texts.
struct DatatypeMember {
    const char* name;
    void (*push)(lua_State* L, const void* self);
    lua_CFunction method = nullptr;
};

template <typename T>
T datatypeValue(const void* self)
{
    T value;
    std::memcpy(&value, self, sizeof(T));
    return value;
}

std::span<const DatatypeMember> vector3Members();
std::span<const DatatypeMember> vector2Members();
std::span<const DatatypeMember> color3Members();
std::span<const DatatypeMember> udimMembers();
std::span<const DatatypeMember> udim2Members();
std::span<const DatatypeMember> cframeMembers();

// Every datatype member name, for the atom table, and every method.
std::vector<const char*> datatypeMemberNames();
std::vector<NativeMethod> datatypeMethods();

// The __index every datatype metatable has: the member row of the key, or
// "<key> is not a valid member of <Type>". Constant keys skip it through
// Luau's userdata direct access, which finds the same rows.
int datatypeIndex(lua_State* L);

//-----------------------------------------------------------------------------
// [SECTION] Each type's metatable and constructors
//-----------------------------------------------------------------------------

// The metamethods go into the metatable on top of the stack, the
// constructors and constants into the global table on top.

// Vector3 and Vector2 (vector_datatypes.cpp).
void addVector3Metamethods(lua_State* L);
void addVector3Constructors(lua_State* L);
void addVector2Metamethods(lua_State* L);
void addVector2Constructors(lua_State* L);

// Color3 (color3_datatype.cpp).
void addColor3Metamethods(lua_State* L);
void addColor3Constructors(lua_State* L);
// Each channel into [0, 1], NaN to 0: a color an object keeps must be one
// drawing can use.
Color3 clampedColor(const Color3& c);
// Hue wraps with period 1; saturation and value are not clamped.
Color3 color3FromHSV(float h, float s, float v);

// UDim and UDim2 (udim_datatypes.cpp).
void addUDimMetamethods(lua_State* L);
void addUDimConstructors(lua_State* L);
void addUDim2Metamethods(lua_State* L);
void addUDim2Constructors(lua_State* L);
// from + (to - from) * alpha, field by field.
UDim2 lerpUDim2(const UDim2& from, const UDim2& to, float alpha);

// CFrame (cframe_datatype.cpp; its arithmetic is cframe_math.h). The
// constructor table also gets the identity constant.
void addCFrameMetamethods(lua_State* L);
void addCFrameConstructors(lua_State* L);

//-----------------------------------------------------------------------------
// [SECTION] Interpolation
//-----------------------------------------------------------------------------

// Pushes the value between two stack values of one interpolable type (numbers,
// Vector3, Color3, Vector2, UDim2, UDim, CFrame) and returns true; for any
// other pair pushes nothing and returns false. Alpha outside [0, 1]
// extrapolates. Never raises.
bool lerpValues(lua_State* L, int fromIndex, int toIndex, float alpha);

// One value of each datatype (registry references, by tag) that its maker
// keeps where no script can reach it. lerpValuesInto writes a blend into the
// one of its type and pushes that, so a blend allocates nothing: for a host
// that hands it at once to a setter, which copies it, at the heap cap too.
constexpr int kDatatypeCount = kLastDatatypeTag - kVector3Tag + 1;
using BlendTargets = std::array<int, kDatatypeCount>;
BlendTargets makeBlendTargets(lua_State* L);
bool lerpValuesInto(lua_State* L, int fromIndex, int toIndex, float alpha, const BlendTargets& targets);
