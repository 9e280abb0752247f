// Vector3 and Vector2 share their arithmetic: both are run as glm vectors of
// floats with a traits type naming the script type.
#include "script/datatypes.h"

#include "script/function_fields.h"
#include "script/script_refs.h"
#include "script/script_text.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <lua.h>
#include <lualib.h>

#include <cmath>
#include <string>

namespace {

template <typename V>
struct VectorTraits;

template <>
struct VectorTraits<glm::vec3> {
    static constexpr const char* memberError = "%s is not a valid member of Vector3";
    static glm::vec3 check(lua_State* L, int index) { return checkVector3(L, index); }
    static void push(lua_State* L, const glm::vec3& v) { pushVector3(L, v); }
    static void pushText(lua_State* L, const glm::vec3& v) { pushComponentText(L, "%, %, %", {v.x, v.y, v.z}); }
};

template <>
struct VectorTraits<glm::vec2> {
    static constexpr const char* memberError = "%s is not a valid member of Vector2";
    static glm::vec2 check(lua_State* L, int index)
    {
        Vector2 v = checkVector2(L, index);
        return {v.x, v.y};
    }
    static void push(lua_State* L, const glm::vec2& v) { pushVector2(L, {v.x, v.y}); }
    static void pushText(lua_State* L, const glm::vec2& v) { pushComponentText(L, "%, %", {v.x, v.y}); }
};

template <typename V>
float magnitude(const V& v)
{
    return std::sqrt(glm::dot(v, v));
}

template <typename V>
int vectorAdd(lua_State* L)
{
    using T = VectorTraits<V>;
    T::push(L, T::check(L, 1) + T::check(L, 2));
    return 1;
}

template <typename V>
int vectorSub(lua_State* L)
{
    using T = VectorTraits<V>;
    T::push(L, T::check(L, 1) - T::check(L, 2));
    return 1;
}

// A number on either side scales; otherwise both are vectors, multiplied
// component by component. Numeric strings are not numbers here.
template <typename V>
int vectorMul(lua_State* L)
{
    using T = VectorTraits<V>;
    if (lua_type(L, 1) == LUA_TNUMBER)
        T::push(L, float(lua_tonumber(L, 1)) * T::check(L, 2));
    else if (lua_type(L, 2) == LUA_TNUMBER)
        T::push(L, T::check(L, 1) * float(lua_tonumber(L, 2)));
    else
        T::push(L, T::check(L, 1) * T::check(L, 2));
    return 1;
}

template <typename V>
int vectorDiv(lua_State* L)
{
    using T = VectorTraits<V>;
    V dividend = T::check(L, 1);
    if (lua_type(L, 2) == LUA_TNUMBER)
        T::push(L, dividend / float(lua_tonumber(L, 2)));
    else
        T::push(L, dividend / T::check(L, 2));
    return 1;
}

template <typename V>
int vectorUnm(lua_State* L)
{
    using T = VectorTraits<V>;
    T::push(L, -T::check(L, 1));
    return 1;
}

template <typename V>
int vectorEq(lua_State* L)
{
    using T = VectorTraits<V>;
    lua_pushboolean(L, T::check(L, 1) == T::check(L, 2));
    return 1;
}

template <typename V>
int vectorToString(lua_State* L)
{
    using T = VectorTraits<V>;
    T::pushText(L, T::check(L, 1));
    return 1;
}

template <typename V>
int vectorLerp(lua_State* L)
{
    using T = VectorTraits<V>;
    V self = T::check(L, 1);
    V goal = T::check(L, 2);
    float alpha = float(luaL_checknumber(L, 3));
    T::push(L, self * (1.0f - alpha) + goal * alpha);
    return 1;
}

int vector3Dot(lua_State* L)
{
    lua_pushnumber(L, glm::dot(checkVector3(L, 1), checkVector3(L, 2)));
    return 1;
}

int vector3Cross(lua_State* L)
{
    pushVector3(L, glm::cross(checkVector3(L, 1), checkVector3(L, 2)));
    return 1;
}

// The component named by a single-letter key, either case; -1 for any other.
int componentIndex(const std::string& key, int count)
{
    static const char* const upper[] = {"X", "Y", "Z"};
    static const char* const lower[] = {"x", "y", "z"};
    for (int i = 0; i < count; ++i)
        if (key == upper[i] || key == lower[i])
            return i;
    return -1;
}

template <typename V>
bool pushSharedMember(lua_State* L, const V& self, const std::string& key)
{
    using T = VectorTraits<V>;
    int component = componentIndex(key, V::length());
    if (component >= 0)
        lua_pushnumber(L, self[component]);
    else if (key == "Magnitude")
        lua_pushnumber(L, magnitude(self));
    else if (key == "Unit") {
        float length = magnitude(self);
        T::push(L, length > 0.0f ? self * (1.0f / length) : self);
    } else if (key == "Lerp")
        pushMethod(L, vectorLerp<V>, "Lerp");
    else
        return false;
    return true;
}

int vector3Index(lua_State* L)
{
    glm::vec3 self = checkVector3(L, 1);
    std::string key = checkText(L, 2);
    if (pushSharedMember(L, self, key))
        return 1;
    if (key == "Dot")
        return pushMethod(L, vector3Dot, "Dot");
    if (key == "Cross")
        return pushMethod(L, vector3Cross, "Cross");
    luaL_error(L, VectorTraits<glm::vec3>::memberError, key.c_str());
    return 0;
}

int vector2Index(lua_State* L)
{
    glm::vec2 self = VectorTraits<glm::vec2>::check(L, 1);
    std::string key = checkText(L, 2);
    if (!pushSharedMember(L, self, key))
        luaL_error(L, VectorTraits<glm::vec2>::memberError, key.c_str());
    return 1;
}

template <typename V>
void addArithmetic(lua_State* L, lua_CFunction index)
{
    setFunctionFields(L, {
                             {"__index", index},
                             {"__add", vectorAdd<V>},
                             {"__sub", vectorSub<V>},
                             {"__mul", vectorMul<V>},
                             {"__div", vectorDiv<V>},
                             {"__unm", vectorUnm<V>},
                             {"__eq", vectorEq<V>},
                             {"__tostring", vectorToString<V>},
                         });
}

int vector3New(lua_State* L)
{
    pushVector3(L, {optComponent(L, 1), optComponent(L, 2), optComponent(L, 3)});
    return 1;
}

int vector2New(lua_State* L)
{
    pushVector2(L, {optComponent(L, 1), optComponent(L, 2)});
    return 1;
}

void setVector3Field(lua_State* L, const char* name, const glm::vec3& value)
{
    pushVector3(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

void addVector3Metamethods(lua_State* L)
{
    addArithmetic<glm::vec3>(L, vector3Index);
}

void addVector2Metamethods(lua_State* L)
{
    addArithmetic<glm::vec2>(L, vector2Index);
}

void addVector3Constructors(lua_State* L)
{
    setFunctionFields(L, {{"new", vector3New}});
    setVector3Field(L, "zero", {0.0f, 0.0f, 0.0f});
    setVector3Field(L, "one", {1.0f, 1.0f, 1.0f});
    setVector3Field(L, "xAxis", {1.0f, 0.0f, 0.0f});
    setVector3Field(L, "yAxis", {0.0f, 1.0f, 0.0f});
    setVector3Field(L, "zAxis", {0.0f, 0.0f, 1.0f});
}

void addVector2Constructors(lua_State* L)
{
    setFunctionFields(L, {{"new", vector2New}});
    pushVector2(L, {0.0f, 0.0f});
    lua_setfield(L, -2, "zero");
    pushVector2(L, {1.0f, 1.0f});
    lua_setfield(L, -2, "one");
}
