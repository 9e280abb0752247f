// Remote events and functions: finding remotes by name, incoming events and
// remote function replies.
#include "script/remote_calls.h"

#include "script/class_predicates.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"
#include "script/signal_ids.h"
#include "script/value_codec.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>

namespace {
// A server's error text reaches the calling script cut to this length.
constexpr size_t kReplyErrorBytes = 300;
}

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

void ScriptRuntime::remoteReceived(const std::string& name, const std::string& payload, int playerId)
{
    int index = findRemote(name, true);
    if (index < 0)
        return;
    const int signal = isClient ? SignalId::OnClientEvent : SignalId::OnServerEvent;
    if (!hasConnections(signal, index))
        return;
    bool decodes = false;
    hostCall("reading a remote event", [&](lua_State* L) {
        int top = lua_gettop(L);
        decodes = readValues(L, payload, this) >= 0;
        lua_settop(L, top);
    });
    if (!decodes) {
        if (callbacks.output)
            callbacks.output("Dropped malformed RemoteEvent '" + name + "'");
        return;
    }
    // Each handler decodes afresh, so each gets its own copies of tables.
    fire(signal, index, [this, &payload, playerId](lua_State* L) {
        int count = 0;
        if (!isClient) {
            pushRef(L, script::Player, playerId, 0);
            count = 1;
        }
        return count + std::max(readValues(L, payload, this), 0);
    });
}

void ScriptRuntime::invokeReplyReceived(unsigned requestId, bool ok, const std::string& payloadOrError)
{
    auto pending = pendingInvokes.find(requestId);
    if (pending == pendingInvokes.end())
        return;
    lua_State* thread = pending->second;
    pendingInvokes.erase(pending);
    awaitingReply.erase(thread);
    if (lua_costatus(luaState, thread) != LUA_COSUS) {
        closeThread(thread);
        return;
    }
    bool delivered = hostCall("delivering a remote function reply", [&](lua_State*) {
        lua_checkstack(thread, 3);
        lua_pushboolean(thread, ok);
        if (!ok) {
            pushText(thread, payloadOrError.substr(0, kReplyErrorBytes));
            return;
        }
        lua_newtable(thread);
        int table = lua_gettop(thread);
        int count = std::max(readValues(thread, payloadOrError, this), 0);
        for (int i = count; i >= 1; --i)
            lua_rawseti(thread, table, i);
        lua_pushinteger(thread, count);
        lua_setfield(thread, table, "n");
    });
    if (delivered)
        resume(thread, 2);
    else
        closeThread(thread);
}
