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

namespace {

// Maps each glm vector type to the script type's check, push and text functions, so the templates
// below do their math on glm vectors for both types.
template <typename V>
struct VectorTraits;

template <>
struct VectorTraits<glm::vec3> {
    static glm::vec3 check(lua_State* L, int index) { return checkVector3(L, index); }
    static glm::vec3 value(const void* self) { return datatypeValue<glm::vec3>(self); }
    static void push(lua_State* L, const glm::vec3& v) { pushVector3(L, v); }
    static void pushText(lua_State* L, const glm::vec3& v) { pushComponentText(L, "%, %, %", {v.x, v.y, v.z}); }
};

template <>
struct VectorTraits<glm::vec2> {
    // Vector2 is a separate struct, converted to and from glm::vec2 field by field.
    static glm::vec2 check(lua_State* L, int index)
    {
        Vector2 v = checkVector2(L, index);
        return {v.x, v.y};
    }
    static glm::vec2 value(const void* self)
    {
        Vector2 v = datatypeValue<Vector2>(self);
        return {v.x, v.y};
    }
    static void push(lua_State* L, const glm::vec2& v) { pushVector2(L, {v.x, v.y}); }
    static void pushText(lua_State* L, const glm::vec2& v) { pushComponentText(L, "%, %", {v.x, v.y}); }
};

template <typename V>
float magnitude(const V& v)
{
    // Example: (3, 4) gives sqrt(9 + 16) = 5.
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
    // Only the divisor may be a number; a number on the left goes through check like a vector.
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
    // Compares every component exactly, with no tolerance.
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
    // alpha is not clamped: from (0, 0, 0) to (10, 0, 0), 0.25 gives (2.5, 0, 0) and 2 gives (20,
    // 0, 0).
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

template <typename V, int I>
void pushComponent(lua_State* L, const void* self)
{
    lua_pushnumber(L, VectorTraits<V>::value(self)[I]);
}

template <typename V>
void pushMagnitude(lua_State* L, const void* self)
{
    lua_pushnumber(L, magnitude(VectorTraits<V>::value(self)));
}

template <typename V>
void pushUnit(lua_State* L, const void* self)
{
    const V v = VectorTraits<V>::value(self);
    const float length = magnitude(v);
    // A zero vector has no direction and comes back unchanged instead of being divided by zero;
    // (3, 4) gives (0.6, 0.8).
    VectorTraits<V>::push(L, length > 0.0f ? v * (1.0f / length) : v);
}

// Either case names a component.
const DatatypeMember kVector3Members[] = {
    {"X", pushComponent<glm::vec3, 0>},
    {"x", pushComponent<glm::vec3, 0>},
    {"Y", pushComponent<glm::vec3, 1>},
    {"y", pushComponent<glm::vec3, 1>},
    {"Z", pushComponent<glm::vec3, 2>},
    {"z", pushComponent<glm::vec3, 2>},
    {"Magnitude", pushMagnitude<glm::vec3>},
    {"Unit", pushUnit<glm::vec3>},
    {"Lerp", nullptr, vectorLerp<glm::vec3>},
    {"Dot", nullptr, vector3Dot},
    {"Cross", nullptr, vector3Cross},
};

// The same component and Unit getters as Vector3, without Dot and Cross.
const DatatypeMember kVector2Members[] = {
    {"X", pushComponent<glm::vec2, 0>},
    {"x", pushComponent<glm::vec2, 0>},
    {"Y", pushComponent<glm::vec2, 1>},
    {"y", pushComponent<glm::vec2, 1>},
    {"Magnitude", pushMagnitude<glm::vec2>},
    {"Unit", pushUnit<glm::vec2>},
    {"Lerp", nullptr, vectorLerp<glm::vec2>},
};

template <typename V>
void addArithmetic(lua_State* L)
{
    // Fills the metatable on top of the stack; both types share this one set of templates and
    // differ only in V.
    setFunctionFields(L, {
                             {"__index", datatypeIndex},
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
    // Each argument becomes one component through optComponent.
    pushVector3(L, {optComponent(L, 1), optComponent(L, 2), optComponent(L, 3)});
    return 1;
}

int vector2New(lua_State* L)
{
    pushVector2(L, {optComponent(L, 1), optComponent(L, 2)});
    return 1;
}

// Expects the target table on top; lua_setfield pops the pushed vector, so repeated calls keep the
// table on top.
void setVector3Field(lua_State* L, const char* name, const glm::vec3& value)
{
    pushVector3(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

std::span<const DatatypeMember> vector3Members()
{
    return kVector3Members;
}

std::span<const DatatypeMember> vector2Members()
{
    return kVector2Members;
}

void addVector3Metamethods(lua_State* L)
{
    addArithmetic<glm::vec3>(L);
}

void addVector2Metamethods(lua_State* L)
{
    addArithmetic<glm::vec2>(L);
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
    // Each push is popped again by the lua_setfield after it, so the table stays on top between
    // constants.
    pushVector2(L, {0.0f, 0.0f});
    lua_setfield(L, -2, "zero");
    pushVector2(L, {1.0f, 1.0f});
    lua_setfield(L, -2, "one");
}
