// Signals: firing events (each connected function on a thread of its own
// while it runs; a finished one's thread runs the next), and
// the Signal and Connection kinds scripts connect and disconnect through.
//
// [SECTION] Firing
// [SECTION] Signal and Connection (kind rows)
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>

namespace {

// What a connection and a signal's list of them are charged to the heap as.
// A list's vector may hold twice its connections.
constexpr uint64_t kConnectionBytes = 2 * sizeof(SignalConnection);
constexpr uint64_t kSignalListBytes =
    sizeof(std::pair<const std::pair<int, int>, std::vector<SignalConnection>>) + 2 * kHostAllocationOverhead;

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Firing
//-----------------------------------------------------------------------------

void RuntimeCore::fire(int signalId, int objectId, const std::function<int(lua_State*)>& pushArgs)
{
    const std::pair<int, int> key {signalId, objectId};
    auto list = connections.find(key);
    if (list == connections.end() || list->second.empty())
        return;
    // Handlers that connect during this fire change later fires only: ids
    // rise in list order, so this fire's handlers are those up to the last
    // id now. One disconnected earlier in this fire doesn't run: its function
    // reference is released, and the registry slot may already hold
    // something else. The list is walked in place; after a handler changed
    // any list, the next handler is found again by id.
    const int lastId = list->second.back().id;
    size_t next = 0;
    int previousId = 0;
    uint64_t changes = connectionChanges;
    for (;;) {
        if (changes != connectionChanges) {
            changes = connectionChanges;
            list = connections.find(key);
            if (list == connections.end())
                return;
            next = size_t(std::upper_bound(list->second.begin(), list->second.end(), previousId,
                                           [](int id, const SignalConnection& entry) { return id < entry.id; }) -
                          list->second.begin());
        }
        if (next >= list->second.size() || list->second[next].id > lastId)
            return;
        const SignalConnection connection = list->second[next++];
        previousId = connection.id;

        // One captured reference keeps the function small enough to be
        // stored without allocating.
        struct Start {
            const SignalConnection& connection;
            const std::function<int(lua_State*)>& pushArgs;
            RuntimeCore& runtime;
            lua_State* thread = nullptr;
            bool connected = false;
            int nargs = 0;
        } start {connection, pushArgs, *this};
        bool prepared = hostCall("starting an event handler", [&start](lua_State*) {
            start.thread = start.runtime.handlerThread(start.connection.scriptIndex);
            lua_rawgeti(start.thread, LUA_REGISTRYINDEX, start.connection.functionRef);
            start.connected = lua_isfunction(start.thread, -1);
            if (start.connected)
                start.nargs = start.pushArgs(start.thread);
        });
        lua_State* thread = start.thread;
        if (!thread)
            continue;
        if (!prepared || !start.connected) {
            closeThread(thread);
            continue;
        }
        if (resumeDepth == 0 && stepBudgetUsed()) {
            // The step's time for scripts is used up: the handler runs early
            // in the next step, after what is already waiting there.
            wakingNow.push_back({thread, gameTime, gameTime, start.nargs});
            ++queuedWakes[thread];
            continue;
        }
        if (resume(thread, start.nargs, true))
            spareHandlerScript = connection.scriptIndex;
    }
}

void RuntimeCore::dropConnections(int signalId, int objectId)
{
    auto list = connections.find({signalId, objectId});
    if (list == connections.end())
        return;
    for (const SignalConnection& connection : list->second) {
        lua_unref(luaState, connection.functionRef);
        releaseHost(kConnectionBytes);
    }
    connections.erase(list);
    ++connectionChanges;
    releaseHost(kSignalListBytes);
}

bool RuntimeCore::hasConnections(int signalId, int objectId) const
{
    auto list = connections.find({signalId, objectId});
    return list != connections.end() && !list->second.empty();
}

bool RuntimeCore::isConnected(int signalId, int objectId, int connectionId) const
{
    auto list = connections.find({signalId, objectId});
    if (list == connections.end())
        return false;
    return std::any_of(list->second.begin(), list->second.end(),
                       [connectionId](const SignalConnection& connection) { return connection.id == connectionId; });
}

//-----------------------------------------------------------------------------
// [SECTION] Signal and Connection (kind rows)
//-----------------------------------------------------------------------------

namespace {

// signal:Connect(f): appends f to the signal's list and returns the
// Connection reference.
int connectSignal(lua_State* L)
{
    // The list is keyed by the receiver's numbers, so any other kind would
    // connect to some unrelated event.
    const script::Ref signal = checkInstanceOf(L, 1, script::Signal, "ZORVScriptSignal");
    luaL_checktype(L, 2, LUA_TFUNCTION);
    RuntimeCore* runtime = runtimeOf(L);
    if (!runtime->roomForHost(kConnectionBytes + kSignalListBytes))
        luaL_error(L, "not enough memory");
    const int functionRef = lua_ref(L, 2);
    auto [list, created] = runtime->connections.try_emplace({signal.sub, signal.id});
    runtime->chargeHost(kConnectionBytes + (created ? kSignalListBytes : 0));
    int id = runtime->nextConnectionId++;
    auto owner = runtime->threadScripts.find(L);
    int scriptIndex = owner == runtime->threadScripts.end() ? -1 : owner->second;
    list->second.push_back({id, functionRef, scriptIndex});
    ++runtime->connectionChanges;
    pushRef(L, script::Connection, id, 0);
    return 1;
}

// connection:Disconnect(): releases the function and removes the connection;
// an unknown or already removed one is left alone.
int disconnectSignal(lua_State* L)
{
    // Connections are found by id alone, so any other kind would remove
    // whichever connection has its id.
    const script::Ref connection = checkInstanceOf(L, 1, script::Connection, "ZORVScriptConnection");
    RuntimeCore* runtime = runtimeOf(L);
    for (auto& [key, list] : runtime->connections) {
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const SignalConnection& entry) { return entry.id == connection.id; });
        if (found != list.end()) {
            lua_unref(L, found->functionRef);
            list.erase(found);
            ++runtime->connectionChanges;
            runtime->releaseHost(kConnectionBytes);
            return 0;
        }
    }
    return 0;
}

} // namespace

bool connectionExists(const RuntimeCore& runtime, int connectionId)
{
    return std::any_of(runtime.connections.begin(), runtime.connections.end(), [&](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(),
                           [&](const SignalConnection& connection) { return connection.id == connectionId; });
    });
}

namespace {

void getConnected(lua_State* L, RuntimeCore* runtime, const script::Ref& self)
{
    lua_pushboolean(L, connectionExists(*runtime, self.id));
}

const MethodRow kSignalMethods[] = {
    {"Connect", connectSignal},
    {"connect", connectSignal, "Connect"},
};

const MemberRow kConnectionMembers[] = {
    {"Connected", getConnected, nullptr},
};

const MethodRow kConnectionMethods[] = {
    {"Disconnect", disconnectSignal},
    {"disconnect", disconnectSignal, "Disconnect"},
};

} // namespace

const InstanceKind kSignalKind {
    .kind = script::Signal,
    .methods = kSignalMethods,
    .className = "ZORVScriptSignal",
    .name = nameIsClassName,
    .parent = noParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
};

const InstanceKind& signalKind()
{
    return kSignalKind;
}

const InstanceKind kConnectionKind {
    .kind = script::Connection,
    .members = kConnectionMembers,
    .methods = kConnectionMethods,
    .className = "ZORVScriptConnection",
    .name = nameIsClassName,
    .parent = noParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
};

const InstanceKind& connectionKind()
{
    return kConnectionKind;
}
