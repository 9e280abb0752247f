// Remote events and functions: finding remotes by name, incoming events and
// remote function replies.
#include "script/remote_calls.h"

#include "platform/character_cut.h"
#include "script/class_predicates.h"
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/script_text.h"
#include "script/signal_ids.h"
#include "script/value_codec.h"
#include "world/part.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <vector>

namespace {

// A server's error text reaches the calling script cut to this length.
constexpr size_t kReplyErrorBytes = 300;

// Encodes stack slots first..top for the network, or raises `failure`.
std::string encodeArguments(lua_State* L, int first, const char* failure)
{
    std::string payload;
    if (!writeValues(L, first, lua_gettop(L), runtimeOf(L), payload, true))
        luaL_error(L, "%s", failure);
    return payload;
}

// What the sending methods may be called on. Their messages go out under the
// receiver's name, so any other object would speak for some remote it isn't.
constexpr const char* kRemoteTypes = "RemoteEvent or RemoteFunction";

// The receiver of FireServer, FireClient and FireAllClients: a remote that
// still exists.
script::Ref checkRemote(lua_State* L)
{
    const script::Ref remote = checkInstanceOf(L, 1, script::Object, kRemoteTypes);
    if (!isRemote(recordOf(L, remote.id).className))
        luaL_typeerror(L, 1, kRemoteTypes);
    return remote;
}

// Hands an encoded event to the host, under the remote's current name.
void sendEvent(lua_State* L, const script::Ref& remote, const std::string& payload, int targetPlayer)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (runtime->callbacks.fireRemote)
        runtime->callbacks.fireRemote(recordOf(L, remote.id).name, payload, targetPlayer);
}

int pushOnServerInvoke(lua_State* L, const InstanceRecord& record)
{
    if (record.onServerInvoke)
        lua_getref(L, record.onServerInvoke);
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

int fireServer(lua_State* L)
{
    const script::Ref remote = checkRemote(L);
    if (!runtimeOf(L)->isClient)
        luaL_error(L, "FireServer can only be called from a LocalScript");
    std::string payload = encodeArguments(L, 2, "FireServer arguments are too large or contain functions");
    sendEvent(L, remote, payload, -1);
    return 0;
}

int fireAllClients(lua_State* L)
{
    const script::Ref remote = checkRemote(L);
    if (runtimeOf(L)->isClient)
        luaL_error(L, "FireAllClients can only be called from a server Script");
    std::string payload = encodeArguments(L, 2, "FireAllClients arguments are too large or contain functions");
    sendEvent(L, remote, payload, -1);
    return 0;
}

int fireClient(lua_State* L)
{
    const script::Ref remote = checkRemote(L);
    if (runtimeOf(L)->isClient)
        luaL_error(L, "FireClient can only be called from a server Script");
    const script::Ref* player = toRef(L, 2);
    if (!player || player->kind != script::Player)
        luaL_error(L, "FireClient expects a Player as its first argument");
    int playerId = player->id;
    std::string payload = encodeArguments(L, 3, "FireClient arguments are too large or contain functions");
    sendEvent(L, remote, payload, playerId);
    return 0;
}

namespace {

// A script may end a thread that waits for a reply itself (coroutine.close
// on one it named, to give up on the call). Its call is forgotten when
// InvokeServer next looks (nextEndedInvokeSweep) or finds the heap full,
// since a server that never answers would otherwise hold the thread for the
// runtime's life; a reply that comes later finds no call. Returns how many
// were forgotten.
size_t forgetEndedInvokes(RuntimeCore* runtime)
{
    std::vector<lua_State*> ended;
    for (const auto& [requestId, thread] : runtime->pendingInvokes) {
        const int status = lua_costatus(runtime->luaState, thread);
        if (status == LUA_COFIN || status == LUA_COERR)
            ended.push_back(thread);
    }
    for (lua_State* thread : ended)
        runtime->closeThread(thread);
    return ended.size();
}

// Room on the heap for one more waiting call, or the memory error.
void makeRoomForACall(lua_State* L, RuntimeCore* runtime)
{
    if (runtime->pendingInvokes.size() >= runtime->nextEndedInvokeSweep) {
        forgetEndedInvokes(runtime);
        runtime->nextEndedInvokeSweep = std::max(kFirstEndedInvokeSweep, 2 * runtime->pendingInvokes.size());
    }
    if (runtime->roomForHost(kWaitingInvokeBytes))
        return;
    if (forgetEndedInvokes(runtime) > 0 && runtime->roomForHost(kWaitingInvokeBytes))
        return;
    luaL_error(L, "not enough memory");
}

// Woken by the reply, the thread holds true and the values, or false and the
// server's error text, which is raised at the caller's line. Resumed by a
// script in the middle of the call, it returns what that script passed.
int invokeContinued(lua_State* L, int)
{
    if (!runtimeOf(L)->wokenForItsWait(L))
        return lua_gettop(L);
    if (!lua_toboolean(L, 1))
        raiseTextAtCaller(L, 2);
    return lua_gettop(L) - 1;
}

} // namespace

// remote:InvokeServer(...): sends the values and yields until the reply.
int invokeServer(lua_State* L)
{
    constexpr const char* kNotARemote = "InvokeServer expects a RemoteEvent or RemoteFunction";
    const script::Ref* remote = toRef(L, 1);
    if (!remote || remote->kind != script::Object)
        luaL_error(L, "%s", kNotARemote);
    const int remoteIndex = remote->id;
    RuntimeCore* runtime = runtimeOf(L);
    if (!runtime->isClient)
        luaL_error(L, "InvokeServer can only be called from a LocalScript");
    if (!runtime->threadRefs.count(L))
        luaL_error(L, "InvokeServer must run directly in a script or task thread");
    const InstanceRecord& record = recordOf(L, remoteIndex);
    if (!isRemote(record.className))
        luaL_error(L, "%s", kNotARemote);
    std::string name = record.name;
    std::string payload = encodeArguments(L, 2, "InvokeServer arguments are too large or contain functions");
    // A thread that can't yield here gets Luau's own error from lua_yield;
    // nothing may wait for a reply on its behalf then.
    if (!lua_isyieldable(L))
        return lua_yield(L, 0);
    makeRoomForACall(L, runtime);
    unsigned requestId = runtime->nextRequestId++;
    runtime->pendingInvokes[requestId] = L;
    runtime->waitForReply(L, ThreadWait::Kind::Reply, requestId);
    runtime->chargeHost(kWaitingInvokeBytes);
    if (runtime->callbacks.invokeServer)
        runtime->callbacks.invokeServer(name, requestId, payload);
    lua_settop(L, 0);
    return lua_yield(L, 0);
}

namespace {

const NativeMethod kRemoteMethods[] = {
    {fireServer, "FireServer"},
    {fireClient, "FireClient"},
    {fireAllClients, "FireAllClients"},
    {invokeServer, "InvokeServer", invokeContinued},
};

} // namespace

std::vector<NativeMethod> remoteMethods()
{
    return {std::begin(kRemoteMethods), std::end(kRemoteMethods)};
}

bool pushRemoteMember(lua_State* L, const InstanceRecord& record, const std::string& key)
{
    if (!isRemote(record.className))
        return false;
    for (const NativeMethod& method : kRemoteMethods)
        if (key == method.name)
            return pushMethod(L, method.function, method.name, method.continuation);
    if (key != "OnServerInvoke")
        return false;
    pushOnServerInvoke(L, record);
    return true;
}

bool setRemoteMember(lua_State* L, RuntimeCore* runtime, InstanceRecord& record, const std::string& key)
{
    if (!isRemote(record.className) || key != "OnServerInvoke")
        return false;
    if (runtime->isClient)
        luaL_error(L, "OnServerInvoke can only be set by a server Script");
    if (!lua_isnil(L, 3))
        luaL_checktype(L, 3, LUA_TFUNCTION);
    if (record.onServerInvoke)
        lua_unref(L, record.onServerInvoke);
    record.onServerInvoke = lua_isnil(L, 3) ? 0 : lua_ref(L, 3);
    return true;
}

int RuntimeCore::networkIdOf(int partIndex) const
{
    return callbacks.toNetworkId ? callbacks.toNetworkId(partIndex) : partIndex;
}

int RuntimeCore::partIndexOf(int networkId) const
{
    int index = callbacks.fromNetworkId ? callbacks.fromNetworkId(networkId) : networkId;
    return index < 0 || index >= int(parts->size()) ? -1 : index;
}

int RuntimeCore::findRemote(const std::string& name, bool create)
{
    if (auto named = remotesByName.find(name); named != remotesByName.end())
        return *named->second.begin();
    if (!create)
        return -1;
    int index = createObject("RemoteEvent", name);
    if (index >= 0) {
        placeObject(index, {script::ReplicatedStorage, 0, 0});
        objectListingChanged(index);
    }
    return index;
}

void RuntimeCore::noteRemoteName(int index)
{
    const InstanceRecord& record = objects[index];
    if (record.alive && isRemote(record.className))
        remotesByName[record.name].insert(index);
}

void RuntimeCore::forgetRemoteName(int index)
{
    const InstanceRecord& record = objects[index];
    if (!record.alive || !isRemote(record.className))
        return;
    auto named = remotesByName.find(record.name);
    if (named == remotesByName.end())
        return;
    named->second.erase(index);
    if (named->second.empty())
        remotesByName.erase(named);
}

void RuntimeCore::remoteReceived(const std::string& name, const std::string& payload, int playerId)
{
    acceptServerWork(ServerWork::remoteEvent(name, payload, playerId));
}

int RuntimeCore::remoteForEvent(const std::string& name, const std::string& payload)
{
    const int index = findRemote(name, true);
    if (index < 0)
        return -1;
    const int signal = isClient ? SignalId::OnClientEvent : SignalId::OnServerEvent;
    if (!hasConnections(signal, index))
        return -1;
    bool decodes = false;
    std::string error;
    bool outOfMemory = false;
    const bool read = tryHostCall(
        [&](lua_State* L) {
            int top = lua_gettop(L);
            decodes = readValues(L, payload, this) >= 0;
            lua_settop(L, top);
        },
        error, false, &outOfMemory);
    // At the heap's cap the values are fine but can't be made: the event is
    // dropped as refused work, counted with the others like it (a burst
    // would otherwise write a line each), not called malformed.
    if (!read && outOfMemory) {
        noteRefused("reading a remote event", "events dropped", error);
        return -1;
    }
    if (!read || !decodes) {
        writeOutput("Dropped malformed RemoteEvent '" + name + "'");
        return -1;
    }
    return index;
}

void RuntimeCore::invokeReplyReceived(unsigned requestId, bool ok, const std::string& payloadOrError)
{
    acceptServerWork(ServerWork::invokeReply(requestId, ok, payloadOrError));
}

void RuntimeCore::deliverInvokeReply(unsigned requestId, bool ok, const std::string& payloadOrError)
{
    auto pending = pendingInvokes.find(requestId);
    if (pending == pendingInvokes.end())
        return;
    lua_State* thread = pending->second;
    pendingInvokes.erase(pending);
    endWait(thread);
    releaseHost(kWaitingInvokeBytes);
    deliverToWaitingThread(thread, "delivering a remote function reply", [&] {
        lua_checkstack(thread, 2);
        lua_pushboolean(thread, ok);
        if (!ok) {
            pushText(thread, cutToWholeCharacters(payloadOrError, kReplyErrorBytes));
            return 2;
        }
        return 1 + std::max(readValues(thread, payloadOrError, this), 0);
    });
}
