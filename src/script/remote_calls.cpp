#include "script/remote_calls.h"

#include "script/script_runtime.h"

#include <lualib.h>

int l_invoke(lua_State* L)
{
    ScriptRuntime* runtime = runtimeOf(L);
    if (!runtime->isClient)
        luaL_error(L, "InvokeServer can only be called from a LocalScript");
    if (!runtime->threadRefs.count(L))
        luaL_error(L, "InvokeServer must run directly in a script or task thread");
    luaL_error(L, "InvokeServer is not available in this client yet");
    return 0;
}
