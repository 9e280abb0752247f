// Data stores belong to server scripts; a client runtime refuses every call.
#include "script/data_store.h"

#include "script/script_runtime.h"

#include <lualib.h>

int l_dataRequest(lua_State* L)
{
    ScriptRuntime* runtime = runtimeOf(L);
    if (runtime->isClient)
        luaL_error(L, "DataStores are only available to server scripts");
    // This program never runs a server runtime with a data-store backend.
    luaL_error(L, "DataStores are not available on this server");
    return 0;
}

void ScriptRuntime::pollDataStore()
{
    // Only a server runtime issues requests, and this program runs none.
}
