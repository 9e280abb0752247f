/*
 * Installs print, warn, time and tick as script globals. print and warn build one OutputLine:
 * startLine finds the runtime through the Lua state and writes the "[script name] " prefix,
 * joinArgs adds the arguments, and writeOutput sends the line. time and tick are the same
 * function, pushing the runtime's gameTime.
 */
#include "script/base_globals.h"

#include "script/runtime_core.h"

#include <lua.h>
#include <lualib.h>

namespace {

// "[script name] " and what comes after it, or nothing without an output.
bool startLine(lua_State* L, OutputLine& line, const char* afterName)
{
    RuntimeCore* runtime = runtimeOf(L);
    // Returning here, before joinArgs, means that no argument is converted and no __tostring runs
    // when there is no output callback.
    if (!runtime->callbacks.output)
        return false;
    line.append("[");
    line.append(runtime->scriptNameOf(L));
    line.append("] ");
    line.append(afterName);
    return true;
}

void outputWithPrefix(lua_State* L, const char* afterName)
{
    OutputLine line;
    if (!startLine(L, line, afterName))
        return;
    joinArgs(L, line);
    runtimeOf(L)->writeOutput(line);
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

void warnAsScript(lua_State* L, std::string_view text)
{
    OutputLine line;
    if (!startLine(L, line, "warning: "))
        return;
    line.append(text);
    runtimeOf(L)->writeOutput(line);
}

void joinArgs(lua_State* L, OutputLine& line)
{
    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        // Every argument is converted, past the built part too: its length
        // counts, and a __tostring runs as it always has.
        size_t length = 0;
        // luaL_tolstring pushes the converted string; it is appended before the pop below, while
        // the string is still on the stack.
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
