// Firing events: one fresh thread per connected function.
#include "script/script_runtime.h"

#include <lua.h>

#include <algorithm>

void ScriptRuntime::fire(int signalId, int objectId, const std::function<int(lua_State*)>& pushArgs)
{
    auto list = connections.find({signalId, objectId});
    if (list == connections.end())
        return;
    // Handlers that connect or disconnect during this fire change later fires
    // only.
    const std::vector<SignalConnection> handlers = list->second;
    for (const SignalConnection& connection : handlers) {
        // A handler disconnected earlier in this fire doesn't run: its
        // function reference is released, and the registry slot may already
        // hold something else.
        if (!isConnected(signalId, objectId, connection.id))
            continue;
        lua_State* thread = nullptr;
        bool connected = false;
        int nargs = 0;
        bool prepared = hostCall("starting an event handler", [&](lua_State*) {
            thread = newThread(connection.scriptIndex);
            lua_rawgeti(thread, LUA_REGISTRYINDEX, connection.functionRef);
            connected = lua_isfunction(thread, -1);
            if (connected)
                nargs = pushArgs(thread);
        });
        if (!thread)
            continue;
        if (!prepared || !connected) {
            closeThread(thread);
            continue;
        }
        if (resumeDepth == 0 && stepBudgetUsed()) {
            // The step's time for scripts is used up: the handler runs early
            // in the next step, after what is already waiting there.
            wakingNow.push_back({thread, gameTime, gameTime, nargs});
            ++queuedWakes[thread];
            continue;
        }
        resume(thread, nargs);
    }
}

bool ScriptRuntime::hasConnections(int signalId, int objectId) const
{
    auto list = connections.find({signalId, objectId});
    return list != connections.end() && !list->second.empty();
}

bool ScriptRuntime::isConnected(int signalId, int objectId, int connectionId) const
{
    auto list = connections.find({signalId, objectId});
    if (list == connections.end())
        return false;
    return std::any_of(list->second.begin(), list->second.end(),
                       [connectionId](const SignalConnection& connection) { return connection.id == connectionId; });
}
