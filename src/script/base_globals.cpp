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
    OutputLine line;
    line.append("[");
    line.append(runtime->scriptNameOf(L));
    line.append("] ");
    line.append(afterName);
    joinArgs(L, line);
    runtime->writeOutput(line);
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

void joinArgs(lua_State* L, OutputLine& line)
{
    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        // Every argument is converted, past the built part too: its length
        // counts, and a __tostring runs as it always has.
        size_t length = 0;
        const char* text = luaL_tolstring(L, i, &length);
        if (i > 1)
            line.append("\t");
        line.append(std::string_view(text, length));
        lua_pop(L, 1);
    }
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
