/*
 * Exposes TweenInfo to Luau as a 24-byte userdata that holds the struct by value. The constructor
 * reads its arguments in order: Time, EasingStyle, EasingDirection, RepeatCount, Reverses and
 * DelayTime. It keeps each one in range and pushes the result. __index reads fields by name, and
 * checkTweenInfo copies the bytes back out. pushTweenInfo looks its metatable up by kTypeName, so
 * that metatable must already be registered.
 */
#include "script/tween_info.h"

#include "platform/finite.h"
#include "script/enums.h"
#include "script/function_fields.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <lua.h>
#include <lualib.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTypeName = "TweenInfo";

// max(value, 0) with NaN giving 0, so a hostile duration can't stall a tween.
float nonNegative(double value)
{
    return value > 0.0 ? float(value) : 0.0f;
}

int tweenInfoNew(lua_State* L)
{
    TweenInfo info;
    // A missing or nil argument 1 gives 1 second. Negative values give 0.
    info.time = nonNegative(luaL_optnumber(L, 1, 1.0));
    // Omitting a style or direction, or passing nil, keeps the struct's defaults. Any other value
    // must be an item of that enum.
    if (!lua_isnoneornil(L, 2))
        info.easingStyle = checkEnumArg(L, 2, EasingStyle);
    if (!lua_isnoneornil(L, 3))
        info.easingDirection = checkEnumArg(L, 3, EasingDirection);
    // The count is truncated, so 2.9 gives 2. Negative values are kept.
    info.repeatCount = truncatedToInt(luaL_optnumber(L, 4, 0.0));
    // Any truthy value sets reverses, not only true.
    info.reverses = lua_toboolean(L, 5) ? 1 : 0;
    info.delayTime = nonNegative(luaL_optnumber(L, 6, 0.0));
    pushTweenInfo(L, info);
    return 1;
}

int tweenInfoIndex(lua_State* L)
{
    TweenInfo info = checkTweenInfo(L, 1);
    std::string key = checkText(L, 2);
    // Only these six names can be read. Any other key raises an error.
    if (key == "Time")
        lua_pushnumber(L, info.time);
    else if (key == "EasingStyle")
        pushEnumItem(L, EasingStyle, info.easingStyle);
    else if (key == "EasingDirection")
        pushEnumItem(L, EasingDirection, info.easingDirection);
    else if (key == "RepeatCount")
        lua_pushnumber(L, info.repeatCount);
    else if (key == "Reverses")
        lua_pushboolean(L, info.reverses != 0);
    else if (key == "DelayTime")
        lua_pushnumber(L, info.delayTime);
    else
        luaL_error(L, "%s is not a valid member of TweenInfo", key.c_str());
    return 1;
}

} // namespace

void pushTweenInfo(lua_State* L, const TweenInfo& info)
{
    // All 24 bytes are copied, including the zeroed padding, so two equal infos have identical
    // bytes.
    void* data = lua_newuserdatatagged(L, sizeof(TweenInfo), 0);
    std::memcpy(data, &info, sizeof(TweenInfo));
    luaL_getmetatable(L, kTypeName);
    lua_setmetatable(L, -2);
}

TweenInfo checkTweenInfo(lua_State* L, int index)
{
    if (!isUserdataOf(L, index, kTypeName))
        luaL_typeerror(L, index, kTypeName);
    TweenInfo info;
    // The caller gets a copy, so changing it never changes the script's value.
    std::memcpy(&info, lua_touserdata(L, index), sizeof(TweenInfo));
    return info;
}

void addTweenInfoMetamethods(lua_State* L)
{
    setFunctionFields(L, {{"__index", tweenInfoIndex}});
}

void addTweenInfoConstructors(lua_State* L)
{
    setFunctionFields(L, {{"new", tweenInfoNew}});
}
