/*
 * Moves strings between Luau and C++ by explicit length, so zero bytes survive both ways.
 */
#include "script/script_text.h"

#include <lua.h>
#include <lualib.h>

void pushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

std::string checkText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
}

void raiseTextAtCaller(lua_State* L, int index)
{
    size_t length = 0;
    // Any non-string becomes an empty message, and luaL_where prefixes the calling script's
    // position before the error is raised.
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : "";
    luaL_where(L, 1);
    lua_pushlstring(L, text, length);
    lua_concat(L, 2);
    lua_error(L);
}
