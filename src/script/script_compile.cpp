#include "script/script_compile.h"

#include "script/script_state.h"

#include <cstdlib>
#include <luacode.h>

namespace {

// The globals whose fields are live objects; the script global is set per
// thread, after the chunk is compiled.
const char* const kObjectGlobals[] = {"game", "workspace", "Workspace", "script", nullptr};

} // namespace

const std::string& compileScript(const std::string& source)
{
    if (source == scriptState.lastCompiledSource && !scriptState.lastBytecode.empty())
        return scriptState.lastBytecode;
    lua_CompileOptions options {};
    options.optimizationLevel = 1;
    options.debugLevel = 1;
    options.mutableGlobals = kObjectGlobals;
    size_t size = 0;
    char* bytecode = luau_compile(source.data(), source.size(), &options, &size);
    scriptState.lastBytecode.assign(bytecode ? bytecode : "", bytecode ? size : 0);
    std::free(bytecode);
    scriptState.lastCompiledSource = source;
    return scriptState.lastBytecode;
}
