/*
 * Gives Luau scripts the Color3 datatype. Color3.new, fromRGB and fromHSV build values through
 * pushColor3. Channel reads and Lerp go through the member rows, which the shared datatypeIndex
 * serves as __index. __eq and __tostring compare and print values taken back with checkColor3. No
 * constructor here clamps its channels; clampedColor is a separate step for colors an object
 * keeps.
 */
#include "script/datatypes.h"

#include "platform/finite.h"
#include "script/function_fields.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

int color3Lerp(lua_State* L)
{
    Color3 self = checkColor3(L, 1);
    Color3 goal = checkColor3(L, 2);
    float alpha = float(luaL_checknumber(L, 3));
    // Alpha is not clamped: from r 0 to r 1 with alpha 0.25 gives 0.25, and alpha 2 gives 2.
    float keep = 1.0f - alpha;
    pushColor3(L, {self.r * keep + goal.r * alpha, self.g * keep + goal.g * alpha, self.b * keep + goal.b * alpha});
    return 1;
}

// Templating on a member pointer lets the R/r, G/g and B/b rows share one pusher per channel.
template <float Color3::*Channel>
void pushChannel(lua_State* L, const void* self)
{
    lua_pushnumber(L, datatypeValue<Color3>(self).*Channel);
}

// Either case names a channel.
const DatatypeMember kColor3Members[] = {
    {"R", pushChannel<&Color3::r>},
    {"r", pushChannel<&Color3::r>},
    {"G", pushChannel<&Color3::g>},
    {"g", pushChannel<&Color3::g>},
    {"B", pushChannel<&Color3::b>},
    {"b", pushChannel<&Color3::b>},
    {"Lerp", nullptr, color3Lerp},
};

int color3Eq(lua_State* L)
{
    Color3 a = checkColor3(L, 1);
    Color3 b = checkColor3(L, 2);
    // Exact float comparison, channel by channel: a NaN channel makes a color unequal even to
    // itself.
    lua_pushboolean(L, a.r == b.r && a.g == b.g && a.b == b.b);
    return 1;
}

int color3ToString(lua_State* L)
{
    Color3 c = checkColor3(L, 1);
    pushComponentText(L, "%, %, %", {c.r, c.g, c.b});
    return 1;
}

int color3New(lua_State* L)
{
    // Missing channels default to 0, so Color3.new(1) is (1, 0, 0).
    pushColor3(L, {optComponent(L, 1), optComponent(L, 2), optComponent(L, 3)});
    return 1;
}

float byteChannel(lua_State* L, int index)
{
    // Byte scale with no clamp: 255 gives 1, 128 gives about 0.502, 510 gives 2.
    return float(luaL_checknumber(L, index) / 255.0);
}

int color3FromRGB(lua_State* L)
{
    pushColor3(L, {byteChannel(L, 1), byteChannel(L, 2), byteChannel(L, 3)});
    return 1;
}

int color3FromHSVFunction(lua_State* L)
{
    float h = float(luaL_checknumber(L, 1));
    float s = float(luaL_checknumber(L, 2));
    float v = float(luaL_checknumber(L, 3));
    pushColor3(L, color3FromHSV(h, s, v));
    return 1;
}

} // namespace

Color3 clampedColor(const Color3& c)
{
    // Each channel is kept within the bounds 0 and 1 by clampedOrLow.
    return {clampedOrLow(c.r, 0.0f, 1.0f), clampedOrLow(c.g, 0.0f, 1.0f), clampedOrLow(c.b, 0.0f, 1.0f)};
}

Color3 color3FromHSV(float h, float s, float v)
{
    auto channel = [&](float n) {
        // k is (6h + n) mod 6, computed with floor so negative hues wrap too. For h 0, s 1, v 1:
        // red (n 0) has k 0 and c 1, so the channel is 1; green (n 4) has k 4 and c 0, giving 0;
        // blue (n 2) also gives 0, so the result is (1, 0, 0).
        float k = (6.0f * h + n) - 6.0f * std::floor((6.0f * h + n) / 6.0f);
        float c = std::clamp(std::fabs(k - 3.0f) - 1.0f, 0.0f, 1.0f);
        return v * (1.0f - s + s * c);
    };
    // The offsets 0, 4 and 2 place the red, green and blue peaks a third of the hue circle apart.
    return {channel(0.0f), channel(4.0f), channel(2.0f)};
}

std::span<const DatatypeMember> color3Members()
{
    return kColor3Members;
}

void addColor3Metamethods(lua_State* L)
{
    // __index is the shared datatypeIndex, which finds the R, G, B and Lerp rows by the value's
    // tag.
    setFunctionFields(L, {{"__index", datatypeIndex}, {"__eq", color3Eq}, {"__tostring", color3ToString}});
}

void addColor3Constructors(lua_State* L)
{
    setFunctionFields(L, {{"new", color3New}, {"fromRGB", color3FromRGB}, {"fromHSV", color3FromHSVFunction}});
}
