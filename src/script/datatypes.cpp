// The script datatypes as Luau values.
//
// [SECTION] Registration
// [SECTION] Values on the stack
// [SECTION] Component text
// [SECTION] Interpolation
#include "script/datatypes.h"

#include "script/cframe_math.h"
#include "script/enums.h"
#include "script/script_refs.h"
#include "script/script_text.h"
#include "script/tween_info.h"

#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <cstring>
#include <string>

//-----------------------------------------------------------------------------
// [SECTION] Registration
//-----------------------------------------------------------------------------

namespace {

struct DatatypeRegistration {
    const char* name;
    void (*add)(lua_State* L);
};

// Metatables first (in this order, so a constructor table's constants find
// theirs), then the global constructor tables.
const DatatypeRegistration kMetatables[] = {
    {"Vector3", addVector3Metamethods},
    {"Vector2", addVector2Metamethods},
    {"Color3", addColor3Metamethods},
    {"CFrame", addCFrameMetamethods},
    {"UDim2", addUDim2Metamethods},
    {"UDim", addUDimMetamethods},
    {"TweenInfo", addTweenInfoMetamethods},
};

const DatatypeRegistration kConstructorTables[] = {
    {"UDim", addUDimConstructors},
    {"Vector3", addVector3Constructors},
    {"Vector2", addVector2Constructors},
    {"Color3", addColor3Constructors},
    {"CFrame", addCFrameConstructors},
    {"UDim2", addUDim2Constructors},
    {"TweenInfo", addTweenInfoConstructors},
};

// Enum.<Type>.<Item>: read-only tables of EnumItem references.
void registerEnumTable(lua_State* L)
{
    lua_newtable(L);
    for (int type = 0; type < kEnumTypeCount; ++type) {
        const std::vector<std::string>& items = enumItems(type);
        lua_createtable(L, 0, int(items.size()));
        for (int item = 0; item < int(items.size()); ++item) {
            pushEnumItem(L, type, item);
            lua_setfield(L, -2, items[item].c_str());
        }
        lua_setreadonly(L, -1, true);
        lua_setfield(L, -2, enumTypeName(type).c_str());
    }
    lua_setglobal(L, "Enum");
}

} // namespace

void registerDatatypes(lua_State* L)
{
    for (const DatatypeRegistration& type : kMetatables) {
        newDatatypeMetatable(L, type.name);
        type.add(L);
        lua_pop(L, 1);
    }
    for (const DatatypeRegistration& type : kConstructorTables) {
        lua_newtable(L);
        type.add(L);
        lua_setglobal(L, type.name);
    }
    registerEnumTable(L);
}

//-----------------------------------------------------------------------------
// [SECTION] Values on the stack
//-----------------------------------------------------------------------------

namespace {

template <typename T>
void pushDatatype(lua_State* L, const T& value, const char* typeName)
{
    void* data = lua_newuserdatatagged(L, sizeof(T), 0);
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
    return float(luaL_optnumber(L, index, 0.0));
}

void newDatatypeMetatable(lua_State* L, const char* typeName)
{
    luaL_newmetatable(L, typeName);
    lua_pushstring(L, typeName);
    lua_setfield(L, -2, "__type");
    lua_pushstring(L, "The metatable is locked");
    lua_setfield(L, -2, "__metatable");
}

//-----------------------------------------------------------------------------
// [SECTION] Component text
//-----------------------------------------------------------------------------

void pushComponentText(lua_State* L, const char* pattern, std::initializer_list<float> components)
{
    std::string text;
    auto next = components.begin();
    for (const char* c = pattern; *c; ++c) {
        if (*c != '%' || next == components.end()) {
            text += *c;
            continue;
        }
        char number[32];
        std::snprintf(number, sizeof(number), "%g", double(*next++));
        text += number;
    }
    pushText(L, text);
}

//-----------------------------------------------------------------------------
// [SECTION] Interpolation
//-----------------------------------------------------------------------------

namespace {

bool both(lua_State* L, int a, int b, const char* typeName)
{
    return isUserdataOf(L, a, typeName) && isUserdataOf(L, b, typeName);
}

template <typename T>
T blend(const T& from, const T& to, float alpha)
{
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
