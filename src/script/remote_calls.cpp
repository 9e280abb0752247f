#include "script/remote_calls.h"

#include "script/class_predicates.h"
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

int ScriptRuntime::findRemote(const std::string& name, bool create)
{
    for (int i = 0; i < int(objects.size()); ++i) {
        const InstanceRecord& record = objects[i];
        if (record.alive && isRemote(record.className) && record.name == name)
            return i;
    }
    if (!create)
        return -1;
    int index = createObject("RemoteEvent", name);
    if (index >= 0)
        objects[index].parent = {script::ReplicatedStorage, 0, 0};
    return index;
}
