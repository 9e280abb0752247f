#include "script/base_globals.h"

#include "script/runtime_core.h"

#include <lua.h>
#include <lualib.h>

namespace {

void outputWithPrefix(lua_State* L, const char* afterName)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (!runtime->callbacks.output)
        return;
    std::string line = "[" + runtime->scriptNameOf(L) + "] " + afterName + joinArgs(L);
    runtime->callbacks.output(line);
}

int printToOutput(lua_State* L)
{
    outputWithPrefix(L, "");
    return 0;
}

int warnToOutput(lua_State* L)
{
    outputWithPrefix(L, "warning: ");
    return 0;
}

int gameTimeNow(lua_State* L)
{
    lua_pushnumber(L, runtimeOf(L)->gameTime);
    return 1;
}

} // namespace

std::string joinArgs(lua_State* L)
{
    std::string joined;
    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        size_t length = 0;
        const char* text = luaL_tolstring(L, i, &length);
        if (i > 1)
            joined += '\t';
        joined.append(text, length);
        lua_pop(L, 1);
    }
    return joined;
}

void registerOutputGlobals(lua_State* L)
{
    lua_pushcfunction(L, printToOutput, "print");
    lua_setglobal(L, "print");
    lua_pushcfunction(L, warnToOutput, "warn");
    lua_setglobal(L, "warn");
    lua_pushcfunction(L, gameTimeNow, "time");
    lua_setglobal(L, "time");
    lua_pushcfunction(L, gameTimeNow, "tick");
    lua_setglobal(L, "tick");
}
