/*
 * Implements the UDim and UDim2 datatypes: constructors, named members, equality, text, and
 * addition and subtraction for UDim2. Values come off the stack as copies through checkUDim and
 * checkUDim2. Every operation pushes a new value with pushUDim or pushUDim2 and never changes its
 * operands. The member tables are served through datatypeIndex. The same interpolation serves both
 * the script's Lerp and lerpUDim2.
 */
#include "script/datatypes.h"

#include "script/function_fields.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <lua.h>
#include <lualib.h>

#include <string>

namespace {

// The template is parameterised on a pointer to a member, so one function reads either field.
// Scale reads .scale and Offset reads .offset.
template <float UDim::*Field>
void pushUDimField(lua_State* L, const void* self)
{
    lua_pushnumber(L, datatypeValue<UDim>(self).*Field);
}

const DatatypeMember kUDimMembers[] = {
    {"Scale", pushUDimField<&UDim::scale>},
    {"Offset", pushUDimField<&UDim::offset>},
};

int udimEq(lua_State* L)
{
    UDim a = checkUDim(L, 1);
    UDim b = checkUDim(L, 2);
    // The components are compared as floats. A NaN component makes a value unequal even to itself,
    // and -0 equals 0.
    lua_pushboolean(L, a.scale == b.scale && a.offset == b.offset);
    return 1;
}

int udimToString(lua_State* L)
{
    UDim u = checkUDim(L, 1);
    // Scale fills the first placeholder and Offset the second.
    pushComponentText(L, "%, %", {u.scale, u.offset});
    return 1;
}

int udimNew(lua_State* L)
{
    pushUDim(L, optComponent(L, 1), optComponent(L, 2));
    return 1;
}

int udim2Lerp(lua_State* L)
{
    UDim2 self = checkUDim2(L, 1);
    UDim2 goal = checkUDim2(L, 2);
    // Alpha is not clamped. From {0,0,0,0} to {1,10,1,10} at 0.5 gives {0.5,5,0.5,5}, and at 2 it
    // extrapolates to {2,20,2,20}.
    pushUDim2(L, lerpUDim2(self, goal, float(luaL_checknumber(L, 3))));
    return 1;
}

void pushXUDim(lua_State* L, const void* self)
{
    const UDim2 u = datatypeValue<UDim2>(self);
    // A new UDim is built from the x pair. X and Width give the same value.
    pushUDim(L, u.xScale, u.xOffset);
}

void pushYUDim(lua_State* L, const void* self)
{
    const UDim2 u = datatypeValue<UDim2>(self);
    pushUDim(L, u.yScale, u.yOffset);
}

// Width and Height are aliases of X and Y. Lerp has no field reader, only a function.
const DatatypeMember kUDim2Members[] = {
    {"X", pushXUDim},
    {"Width", pushXUDim},
    {"Y", pushYUDim},
    {"Height", pushYUDim},
    {"Lerp", nullptr, udim2Lerp},
};

// A sign of 1 adds b and -1 subtracts it, component by component. {0.5,10,0,0} minus {0.25,4,0,0}
// gives {0.25,6,0,0}.
UDim2 combine(const UDim2& a, const UDim2& b, float sign)
{
    return {a.xScale + sign * b.xScale, a.xOffset + sign * b.xOffset, a.yScale + sign * b.yScale,
            a.yOffset + sign * b.yOffset};
}

int udim2Add(lua_State* L)
{
    pushUDim2(L, combine(checkUDim2(L, 1), checkUDim2(L, 2), 1.0f));
    return 1;
}

int udim2Sub(lua_State* L)
{
    pushUDim2(L, combine(checkUDim2(L, 1), checkUDim2(L, 2), -1.0f));
    return 1;
}

int udim2Eq(lua_State* L)
{
    UDim2 a = checkUDim2(L, 1);
    UDim2 b = checkUDim2(L, 2);
    lua_pushboolean(L, a.xScale == b.xScale && a.xOffset == b.xOffset && a.yScale == b.yScale &&
                           a.yOffset == b.yOffset);
    return 1;
}

int udim2ToString(lua_State* L)
{
    UDim2 u = checkUDim2(L, 1);
    pushComponentText(L, "{%, %}, {%, %}", {u.xScale, u.xOffset, u.yScale, u.yOffset});
    return 1;
}

int udim2New(lua_State* L)
{
    // The arguments are taken in the order xScale, xOffset, yScale, yOffset.
    pushUDim2(L, {optComponent(L, 1), optComponent(L, 2), optComponent(L, 3), optComponent(L, 4)});
    return 1;
}

int udim2FromScale(lua_State* L)
{
    // fromScale zeroes both offsets, and fromOffset below zeroes both scales.
    pushUDim2(L, {optComponent(L, 1), 0.0f, optComponent(L, 2), 0.0f});
    return 1;
}

int udim2FromOffset(lua_State* L)
{
    pushUDim2(L, {0.0f, optComponent(L, 1), 0.0f, optComponent(L, 2)});
    return 1;
}

} // namespace

// This is plain linear interpolation with no clamping. Alpha 0 gives from and alpha 1 gives to, up
// to float rounding.
UDim2 lerpUDim2(const UDim2& from, const UDim2& to, float alpha)
{
    return {from.xScale + (to.xScale - from.xScale) * alpha, from.xOffset + (to.xOffset - from.xOffset) * alpha,
            from.yScale + (to.yScale - from.yScale) * alpha, from.yOffset + (to.yOffset - from.yOffset) * alpha};
}

std::span<const DatatypeMember> udimMembers()
{
    return kUDimMembers;
}

std::span<const DatatypeMember> udim2Members()
{
    return kUDim2Members;
}

void addUDimMetamethods(lua_State* L)
{
    // UDim gets no __add or __sub, so only UDim2 supports arithmetic.
    setFunctionFields(L, {{"__index", datatypeIndex}, {"__eq", udimEq}, {"__tostring", udimToString}});
}

void addUDimConstructors(lua_State* L)
{
    setFunctionFields(L, {{"new", udimNew}});
}

void addUDim2Metamethods(lua_State* L)
{
    setFunctionFields(L, {
                             {"__index", datatypeIndex},
                             {"__add", udim2Add},
                             {"__sub", udim2Sub},
                             {"__eq", udim2Eq},
                             {"__tostring", udim2ToString},
                         });
}

void addUDim2Constructors(lua_State* L)
{
    // There are three ways to build a UDim2: all four components, scales only, or offsets only.
    setFunctionFields(L, {{"new", udim2New}, {"fromScale", udim2FromScale}, {"fromOffset", udim2FromOffset}});
}
