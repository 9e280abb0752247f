/*
 * Stores datatype values as untagged userdata, recognized by the registry metatable named after
 * their type. Each push copies a native struct's bytes into a new userdata and attaches that
 * metatable. Each check confirms the metatable with isUserdataOf and copies the bytes back out.
 * newDatatypeMetatable has to register a type first, or luaL_getmetatable pushes nil and pushed
 * values get no metatable.
 */
#include "script/datatype_access.h"

#include "script/script_refs.h"

#include <lua.h>
#include <lualib.h>

#include <cstring>

namespace {

template <typename T>
void pushDatatype(lua_State* L, const T& value, const char* typeName)
{
    void* data = lua_newuserdatatagged(L, sizeof(T), 0);
    // A byte copy works because every datatype struct is plain floats of a fixed size.
    std::memcpy(data, &value, sizeof(T));
    luaL_getmetatable(L, typeName);
    lua_setmetatable(L, -2);
}

template <typename T>
T checkDatatype(lua_State* L, int index, const char* typeName)
{
    if (!isUserdataOf(L, index, typeName))
        luaL_typeerror(L, index, typeName);
    T value;
    // The caller gets a copy rather than a pointer into the userdata, so the script's value can't
    // be changed through it.
    std::memcpy(&value, lua_touserdata(L, index), sizeof(T));
    return value;
}

} // namespace

void pushVector3(lua_State* L, const glm::vec3& v)
{
    pushDatatype(L, v, "Vector3");
}

void pushVector2(lua_State* L, const Vector2& v)
{
    pushDatatype(L, v, "Vector2");
}

void pushColor3(lua_State* L, const Color3& c)
{
    pushDatatype(L, c, "Color3");
}

void pushUDim(lua_State* L, float scale, float offset)
{
    pushDatatype(L, UDim {scale, offset}, "UDim");
}

void pushUDim(lua_State* L, const UDim& u)
{
    pushDatatype(L, u, "UDim");
}

void pushUDim2(lua_State* L, const UDim2& u)
{
    pushDatatype(L, u, "UDim2");
}

void pushCFrame(lua_State* L, const CFrame& cf)
{
    pushDatatype(L, cf, "CFrame");
}

glm::vec3 checkVector3(lua_State* L, int index)
{
    return checkDatatype<glm::vec3>(L, index, "Vector3");
}

Vector2 checkVector2(lua_State* L, int index)
{
    return checkDatatype<Vector2>(L, index, "Vector2");
}

Color3 checkColor3(lua_State* L, int index)
{
    return checkDatatype<Color3>(L, index, "Color3");
}

UDim checkUDim(lua_State* L, int index)
{
    return checkDatatype<UDim>(L, index, "UDim");
}

UDim2 checkUDim2(lua_State* L, int index)
{
    return checkDatatype<UDim2>(L, index, "UDim2");
}

CFrame checkCFrame(lua_State* L, int index)
{
    return checkDatatype<CFrame>(L, index, "CFrame");
}

float optComponent(lua_State* L, int index)
{
    // Absent or nil gives 0, as in Vector3.new() or Color3.new(1).
    return float(luaL_optnumber(L, index, 0.0));
}

void newDatatypeMetatable(lua_State* L, const char* typeName)
{
    luaL_newmetatable(L, typeName);
    lua_pushstring(L, typeName);
    // __type is the name that Luau's typeof reports for these values.
    lua_setfield(L, -2, "__type");
    lua_pushstring(L, "The metatable is locked");
    // A __metatable field makes getmetatable return this text and setmetatable refuse, so scripts
    // can't reach or replace the table.
    lua_setfield(L, -2, "__metatable");
}
