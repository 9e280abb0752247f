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

void raiseAtLevel(lua_State* L, int level, const char* message)
{
    luaL_where(L, level);
    lua_pushstring(L, message);
    lua_concat(L, 2);
    lua_error(L);
}
