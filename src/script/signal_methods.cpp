/*
 * Lets scripts connect a function to a signal and disconnect it again. Each signal's connections
 * sit in a list under the (sub, id) pair of the signal's reference, and each connection stores its
 * id, a registry reference to the function and the owning script's index. Ids come from one
 * runtime counter that each connect advances, so a connection is later found by its id alone by
 * scanning every list.
 */
#include "script/signal_methods.h"

#include "script/script_refs.h"
#include "script/script_runtime.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>

int m_connect(lua_State* L)
{
    const script::Ref signal = checkInstance(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    ScriptRuntime* runtime = runtimeOf(L);
    int id = runtime->nextConnectionId++;
    auto owner = runtime->threadScripts.find(L);
    // A thread not registered to any script stores -1 as its script index.
    int scriptIndex = owner == runtime->threadScripts.end() ? -1 : owner->second;
    runtime->connections[{signal.sub, signal.id}].push_back({id, lua_ref(L, 2), scriptIndex});
    pushRef(L, script::Connection, id, 0);
    return 1;
}

int m_disconnect(lua_State* L)
{
    const script::Ref connection = checkInstance(L, 1);
    ScriptRuntime* runtime = runtimeOf(L);
    for (auto& [key, list] : runtime->connections) {
        // Ids are never reused, so the first match is the connection; an id found in no list
        // returns with nothing done.
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const SignalConnection& entry) { return entry.id == connection.id; });
        if (found != list.end()) {
            // The reference is released before the erase, because erasing invalidates found.
            lua_unref(L, found->functionRef);
            list.erase(found);
            return 0;
        }
    }
    return 0;
}

bool connectionExists(const ScriptRuntime& runtime, int connectionId)
{
    return std::any_of(runtime.connections.begin(), runtime.connections.end(), [&](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(),
                           [&](const SignalConnection& connection) { return connection.id == connectionId; });
    });
}
