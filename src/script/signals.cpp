// Signals: firing events (each connected function on a thread of its own
// while it runs; a finished one's thread runs the next unless a script named
// it), connections by id, and the Signal and Connection kinds scripts
// connect and disconnect through.
//
// [SECTION] Firing
// [SECTION] Signal and Connection (kind rows)
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"

#include <lua.h>
#include <lualib.h>

#include <string>

namespace {

// What a connection and a signal's list of them are charged to the heap as:
// the list's node for the connection and the index's node for its id.
constexpr uint64_t kConnectionBytes = sizeof(ConnectionList::value_type) + 4 * sizeof(void*) +
                                      sizeof(std::pair<const int, std::pair<int, int>>) + 2 * sizeof(void*) +
                                      2 * kHostAllocationOverhead;
constexpr uint64_t kSignalListBytes =
    sizeof(std::pair<const std::pair<int, int>, ConnectionList>) + 4 * sizeof(void*) + kHostAllocationOverhead;

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Firing
//-----------------------------------------------------------------------------

void RuntimeCore::fire(int signalId, int objectId, const std::function<int(lua_State*)>& pushArgs)
{
    FireWalk walk {signalId, objectId, 0, 0};
    bool finished = true;
    if (hostWorkTimed()) {
        // The host's own: timed against what its work took since the last
        // step, and behind any rest already waiting for the next.
        HostWorkTiming timing(*this);
        if (!hostWorkMustWait()) {
            finished = walkFire(walk, pushArgs, false);
        } else if (hasConnections(signalId, objectId)) {
            // Those connected later are not this fire's.
            walk.lastId = connections.find({signalId, objectId})->second.rbegin()->first;
            finished = false;
        }
    } else {
        finished = walkFire(walk, pushArgs, false);
    }
    if (!finished) {
        const int key = nextDeferredFire++;
        deferredFires.emplace(key, DeferredFire {walk, pushArgs});
        chargeHost(kDeferredFireBytes);
        // Early in the next step, after what is already waiting there.
        wakingNow.push_back({nullptr, gameTime, gameTime, 0, key});
    }
    if (!stepping)
        reportRefused();
}

bool RuntimeCore::walkFire(FireWalk& walk, const std::function<int(lua_State*)>& pushArgs, bool startFirst)
{
    const std::pair<int, int> key {walk.signalId, walk.objectId};
    auto list = connections.find(key);
    if (list == connections.end() || list->second.empty())
        return true;
    // Handlers that connect during this fire change later fires only: ids
    // rise in list order, so this fire's handlers are those up to the last
    // id when it began. The list is walked in place; after a handler changed
    // any list, the next handler is found again by id. One disconnected
    // meanwhile is gone from the list, so it doesn't run.
    if (walk.lastId == 0)
        walk.lastId = list->second.rbegin()->first;
    auto next = list->second.upper_bound(walk.previousId);
    uint64_t changes = connectionChanges;
    for (bool first = startFirst;; first = false) {
        if (changes != connectionChanges) {
            changes = connectionChanges;
            list = connections.find(key);
            if (list == connections.end())
                return true;
            next = list->second.upper_bound(walk.previousId);
        }
        if (next == list->second.end() || next->first > walk.lastId)
            return true;
        // Started from inside a script, handlers share its time instead.
        // Starts the heap refuses count too, so a fire at the cap costs no
        // more than one that runs.
        if (!first && fireMayWait() && stepBudgetUsed())
            return false;
        const SignalConnection connection = (next++)->second;
        walk.previousId = connection.id;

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
        std::string failure;
        bool prepared = tryHostCall(
            [&start](lua_State*) {
                start.thread = start.runtime.handlerThread(start.connection.scriptIndex);
                lua_rawgeti(start.thread, LUA_REGISTRYINDEX, start.connection.functionRef);
                start.connected = lua_isfunction(start.thread, -1);
                if (start.connected)
                    start.nargs = start.pushArgs(start.thread);
            },
            failure);
        if (start.thread && (!prepared || !start.connected))
            closeThread(start.thread);
        if (!prepared) {
            // Once the step's collection is spent nothing can free memory
            // before the next step, so the rest of this fire would be
            // refused the same way, each at the cost of an error thrown and
            // caught: it is counted as refused instead.
            const bool restRefused = heapFullForThisStep();
            noteRefused("starting an event handler", "handlers not started", failure,
                        1 + (restRefused ? handlersLeft(walk) : 0));
            if (restRefused)
                return true;
        }
        if (!prepared || !start.connected)
            continue;
        if (resume(start.thread, start.nargs, true))
            spareHandlerScript = connection.scriptIndex;
    }
}

int RuntimeCore::handlersLeft(const FireWalk& walk) const
{
    auto list = connections.find({walk.signalId, walk.objectId});
    if (list == connections.end())
        return 0;
    int left = 0;
    for (auto next = list->second.upper_bound(walk.previousId);
         next != list->second.end() && next->first <= walk.lastId; ++next)
        ++left;
    return left;
}

int RuntimeCore::addConnection(int signalId, int objectId, int functionRef, int scriptIndex)
{
    auto [list, created] = connections.try_emplace({signalId, objectId});
    chargeHost(kConnectionBytes + (created ? kSignalListBytes : 0));
    const int id = nextConnectionId++;
    list->second.emplace_hint(list->second.end(), id, SignalConnection {id, functionRef, scriptIndex});
    connectionSignals.emplace(id, list->first);
    ++connectionChanges;
    return id;
}

bool RuntimeCore::removeConnection(int connectionId)
{
    auto signal = connectionSignals.find(connectionId);
    if (signal == connectionSignals.end())
        return false;
    auto list = connections.find(signal->second);
    connectionSignals.erase(signal);
    if (list == connections.end())
        return false;
    auto connection = list->second.find(connectionId);
    if (connection == list->second.end())
        return false;
    lua_unref(luaState, connection->second.functionRef);
    list->second.erase(connection);
    ++connectionChanges;
    releaseHost(kConnectionBytes);
    // A signal left without connections keeps no list: lists no fire needs
    // would hold the heap, and every step walks the Touched ones. A fire
    // walking this one finds it gone (connectionChanges).
    if (list->second.empty()) {
        connections.erase(list);
        releaseHost(kSignalListBytes);
    }
    return true;
}

void RuntimeCore::dropConnections(int signalId, int objectId)
{
    auto list = connections.find({signalId, objectId});
    if (list == connections.end())
        return;
    for (const auto& [id, connection] : list->second) {
        lua_unref(luaState, connection.functionRef);
        connectionSignals.erase(id);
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
    auto owner = runtime->threadScripts.find(L);
    const int scriptIndex = owner == runtime->threadScripts.end() ? -1 : owner->second;
    // What the heap may refuse comes first: a connection whose reference
    // couldn't be made would hold its function for good, as nothing could
    // disconnect it.
    pushRef(L, script::Connection, runtime->nextConnectionId, 0);
    const int functionRef = lua_ref(L, 2);
    runtime->addConnection(signal.sub, signal.id, functionRef, scriptIndex);
    return 1;
}

// connection:Disconnect(): releases the function and removes the connection;
// an unknown or already removed one is left alone.
int disconnectSignal(lua_State* L)
{
    // Connections are found by id alone, so any other kind would remove
    // whichever connection has its id.
    const script::Ref connection = checkInstanceOf(L, 1, script::Connection, "ZORVScriptConnection");
    runtimeOf(L)->removeConnection(connection.id);
    return 0;
}

} // namespace

bool connectionExists(const RuntimeCore& runtime, int connectionId)
{
    return runtime.connectionSignals.contains(connectionId);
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
