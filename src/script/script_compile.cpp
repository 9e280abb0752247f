#include "script/script_compile.h"

#include <luacode.h>

namespace {

// The globals whose fields are live objects; the script global is set per
// thread, after the chunk is compiled.
const char* const kObjectGlobals[] = {"game", "workspace", "Workspace", "script", nullptr};

} // namespace

char* compileScript(const std::string& source, size_t* bytecodeSize)
{
    lua_CompileOptions options {};
    options.optimizationLevel = 1;
    options.debugLevel = 1;
    options.mutableGlobals = kObjectGlobals;
    return luau_compile(source.data(), source.size(), &options, bytecodeSize);
}
