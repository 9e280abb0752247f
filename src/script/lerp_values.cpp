/*
 * Interpolates two stack values of one supported type. It tests the pair's types in a fixed order
 * and pushes a new value of that type. Numbers blend in double precision and Vector3 through its
 * own operators, while Color3, Vector2 and UDim blend component by component, and UDim2 and CFrame
 * use their own lerp helpers.
 */
#include "script/lerp_values.h"

#include "script/cframe_math.h"
#include "script/datatype_access.h"
#include "script/script_refs.h"
#include "script/udim_datatypes.h"

#include <lua.h>

namespace {

bool both(lua_State* L, int a, int b, const char* typeName)
{
    // Both slots must hold the named userdata, so a mixed pair such as Vector3 and Color3 falls
    // through every branch and returns false.
    return isUserdataOf(L, a, typeName) && isUserdataOf(L, b, typeName);
}

template <typename T>
T blend(const T& from, const T& to, float alpha)
{
    // Computes from·(1−alpha) + to·alpha: from 2, to 6 at alpha 0.25 gives 1.5 + 1.5 = 3.
    return from * (1.0f - alpha) + to * alpha;
}

} // namespace

bool lerpValues(lua_State* L, int fromIndex, int toIndex, float alpha)
{
    // Later pushes move the top, so the slots are pinned first.
    int from = lua_absindex(L, fromIndex);
    int to = lua_absindex(L, toIndex);
    if (lua_type(L, from) == LUA_TNUMBER && lua_type(L, to) == LUA_TNUMBER) {
        double a = lua_tonumber(L, from);
        lua_pushnumber(L, a + (lua_tonumber(L, to) - a) * alpha);
    } else if (both(L, from, to, "Vector3")) {
        pushVector3(L, blend(checkVector3(L, from), checkVector3(L, to), alpha));
    } else if (both(L, from, to, "Color3")) {
        Color3 a = checkColor3(L, from), b = checkColor3(L, to);
        pushColor3(L, {blend(a.r, b.r, alpha), blend(a.g, b.g, alpha), blend(a.b, b.b, alpha)});
    } else if (both(L, from, to, "Vector2")) {
        Vector2 a = checkVector2(L, from), b = checkVector2(L, to);
        pushVector2(L, {blend(a.x, b.x, alpha), blend(a.y, b.y, alpha)});
    } else if (both(L, from, to, "UDim2")) {
        pushUDim2(L, lerpUDim2(checkUDim2(L, from), checkUDim2(L, to), alpha));
    } else if (both(L, from, to, "UDim")) {
        UDim a = checkUDim(L, from), b = checkUDim(L, to);
        pushUDim(L, a.scale + (b.scale - a.scale) * alpha, a.offset + (b.offset - a.offset) * alpha);
    } else if (both(L, from, to, "CFrame")) {
        pushCFrame(L, cframeLerp(checkCFrame(L, from), checkCFrame(L, to), alpha));
    } else {
        return false;
    }
    return true;
}
