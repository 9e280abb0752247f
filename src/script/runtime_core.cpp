// The runtime as a whole: its Luau state and globals.
#include "script/runtime_core.h"

#include "script/base_globals.h"
#include "script/data_store.h"
#include "script/datatypes.h"
#include "script/function_fields.h"
#include "script/instance_kinds.h"
#include "script/kind_dispatch.h"
#include "script/os_library.h"
#include "script/remote_calls.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/script_scheduler.h"
#include "script/script_state.h"

#include <lua.h>
#include <luacode.h>
#include <lualib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Game seconds between two reports of refused host work.
constexpr double kRefusedReportInterval = 1.0;

// The work arrives as a light userdata in slot 1 pointing at the caller's std::function. It is
// popped so the work starts on an empty frame, and it runs inside tryHostCall's pcall, so its
// errors are caught there.
int runHostWork(lua_State* L)
{
    auto* work = static_cast<const std::function<void(lua_State*)>*>(lua_tolightuserdata(L, 1));
    lua_pop(L, 1);
    (*work)(L);
    return 0;
}

// The host may change the world's parts inside these callbacks (a held tool
// shown, a character moved or killed, a player kicked), so the children by
// name are marked stale after each. An empty slot stays empty.
template <class... Args> void markStaleAfter(std::function<void(Args...)>& slot, RuntimeCore* runtime)
{
    // The wrapper owns the original callback by move, and treeChanged runs only after the host has
    // returned.
    if (slot)
        slot = [host = std::move(slot), runtime](Args... args) {
            host(args...);
            runtime->treeChanged();
        };
}

} // namespace

RuntimeCore::RuntimeCore(std::deque<Part>& parts, PhysicsWorld& physics, ScriptCallbacks callbacks,
                             ScriptSide side, int localPlayerId)
    : parts(&parts),
      physics(&physics),
      callbacks(std::move(callbacks)),
      isClient(side == ScriptSide::Client),
      localPlayerId(localPlayerId)
{
    // All six callbacks that can change the world are wrapped before any script can trigger them.
    markStaleAfter(this->callbacks.partChanged, this);
    markStaleAfter(this->callbacks.humanoidChanged, this);
    markStaleAfter(this->callbacks.moveCharacter, this);
    markStaleAfter(this->callbacks.kickPlayer, this);
    markStaleAfter(this->callbacks.objectsChanged, this);
    markStaleAfter(this->callbacks.toolChanged, this);
    // Client and server keep separate counters in scriptState, and both are zeroed for a new
    // runtime.
    heapBytes = isClient ? &scriptState.clientScriptHeapBytes : &scriptState.serverScriptHeapBytes;
    hostBytes = isClient ? &scriptState.clientScriptHostBytes : &scriptState.serverScriptHostBytes;
    hostFireSeconds = isClient ? &scriptState.clientHostWorkSeconds : &scriptState.serverHostWorkSeconds;
    *heapBytes = 0;
    *hostBytes = 0;
    // heapBytes is the allocator's userdata, so chargeHost and releaseHost move the same total
    // that the Lua heap's own allocations do.
    luaState = lua_newstate(scriptAlloc, heapBytes);
    if (!luaState)
        throw std::runtime_error("could not create the script state");
    lua_Callbacks* hooks = lua_callbacks(luaState);
    // userdata holds this runtime, and the interrupt enforces the run-time limit on every running
    // script.
    hooks->userdata = this;
    hooks->interrupt = scriptInterrupt;
    hooks->useratom = memberAtom;
    registerRefCollector(luaState);

    luaL_openlibs(luaState);
    guardOsLibrary(luaState);
    registerThreadNaming(luaState);
    registerGlobals();
    // luaL_sandbox freezes the globals and libraries, so every global must already be registered
    // at this point.
    luaL_sandbox(luaState);

    lua_pushcfunction(luaState, runHostWork, "hostWork");
    // The host-work function is created once and kept by reference, which lets tryHostCall run
    // work without allocating.
    hostWorkRef = lua_ref(luaState, -1);
    lua_pop(luaState, 1);
    // Made up front, like the methods: a tween's plain write and a part's
    // Name read then need no allocation of their own at the heap cap.
    blendTargets = makeBlendTargets(luaState);
    // The partNames thread is kept by reference so the collector never frees it.
    partNames = lua_newthread(luaState);
    partNamesRef = lua_ref(luaState, -1);
    lua_pop(luaState, 1);
    mainStateSealed = true;
}

RuntimeCore::~RuntimeCore()
{
    // Futures first: the threads they would resume die with the state.
    pendingDataRequests.clear();
    // Pending data requests are cleared first (see above), and only then is the state closed.
    lua_close(luaState);
    // The records go with the runtime; so does what they were charged.
    *heapBytes -= *hostBytes;
    *hostBytes = 0;
}

void RuntimeCore::registerGlobals()
{
    lua_State* L = luaState;
    registerInstanceMetatable(L);
    registerDatatypes(L);
    registerOutputGlobals(L);
    registerSchedulerGlobals(L);
    makeMethodClosures(L, everyNativeMethod());

    lua_newtable(L);
    setFunctionFields(L, {{"new", newInstance}});
    lua_setglobal(L, "Instance");

    pushRef(L, script::DataModel, 0, 0);
    lua_setglobal(L, "game");
    pushRef(L, script::Workspace, 0, 0);
    lua_setglobal(L, "workspace");
    pushRef(L, script::Workspace, 0, 0);
    lua_setglobal(L, "Workspace");
}

bool RuntimeCore::collectIfHeapRefused(bool evenIfSpent)
{
    // Only one collection runs per step after a refusal; evenIfSpent allows a second one in the
    // same step.
    if (!scriptState.scriptHeapRefused || (refusedCollectionStep == stepCount && !evenIfSpent))
        return false;
    scriptState.scriptHeapRefused = false;
    refusedCollectionStep = stepCount;
    lua_gc(luaState, LUA_GCCOLLECT, 0);
    ++fullCollections;
    return true;
}

bool RuntimeCore::heapFullForThisStep() const
{
    return scriptState.scriptHeapRefused && refusedCollectionStep == stepCount;
}

void RuntimeCore::chargeHost(uint64_t bytes)
{
    *heapBytes += bytes;
    *hostBytes += bytes;
}

void RuntimeCore::releaseHost(uint64_t bytes)
{
    *heapBytes -= bytes;
    *hostBytes -= bytes;
}

bool RuntimeCore::roomWithoutCollecting(uint64_t bytes) const
{
    // bytes is checked against the limit first so that the subtraction can't wrap. With limit 100,
    // heap 90 and bytes 20, the test is 90 <= 80, which fails.
    return bytes <= kScriptHeapLimit && *heapBytes <= kScriptHeapLimit - bytes;
}

bool RuntimeCore::roomForHost(uint64_t bytes)
{
    if (roomWithoutCollecting(bytes))
        return true;
    // A full collection plus releaseUnreachableRecords may free host-charged bytes. If room is
    // still lacking, the refused flag stays set for heapFullForThisStep.
    lua_gc(luaState, LUA_GCCOLLECT, 0);
    ++fullCollections;
    scriptState.scriptHeapRefused = false;
    releaseUnreachableRecords();
    if (roomWithoutCollecting(bytes))
        return true;
    scriptState.scriptHeapRefused = true;
    return false;
}

bool RuntimeCore::hostCall(const char* what, const std::function<void(lua_State*)>& work, bool comesOnce)
{
    std::string message;
    if (tryHostCall(work, message, comesOnce))
        return true;
    noteRefused(what, "times", message);
    if (!stepping)
        writeRefused();
    return false;
}

bool RuntimeCore::tryHostCall(const std::function<void(lua_State*)>& work, std::string& error, bool comesOnce,
                              bool* outOfMemory)
{
    // The function is made once, so a call allocates nothing before it is
    // protected.
    int top = lua_gettop(luaState);
    auto attempt = [&] {
        lua_getref(luaState, hostWorkRef);
        lua_pushlightuserdata(luaState, const_cast<std::function<void(lua_State*)>*>(&work));
        return lua_pcall(luaState, 1, 0, 0);
    };
    int status = attempt();
    // A full heap may be mostly garbage that nothing else would collect.
    if (status == LUA_ERRMEM) {
        lua_settop(luaState, top);
        // The work is retried only if a collection actually ran; otherwise a second attempt would
        // fail the same way.
        if (!collectIfHeapRefused(comesOnce)) {
            error = "not enough memory";
            if (outOfMemory)
                *outOfMemory = true;
            return false;
        }
        status = attempt();
    }
    // outOfMemory reports the final attempt, so a retry that succeeds clears it.
    if (outOfMemory)
        *outOfMemory = status == LUA_ERRMEM;
    if (status == LUA_OK)
        return true;
    // A non-string error object is reported as "unknown error".
    error = "unknown error";
    if (lua_type(luaState, -1) == LUA_TSTRING)
        error = lua_tostring(luaState, -1);
    lua_settop(luaState, top);
    return false;
}

void RuntimeCore::noteRefused(const char* what, const char* skipped, const std::string& message, int count)
{
    // Entries are merged by comparing the contents of what; the first message is kept and later
    // messages only add to the count.
    for (RefusedHostWork& work : refusedWork)
        if (std::strcmp(work.what, what) == 0) {
            work.count += count;
            return;
        }
    refusedWork.push_back({what, skipped, message, count});
}

void RuntimeCore::reportRefused()
{
    // Reports are written at most once per kRefusedReportInterval of game time, and pending
    // entries wait until then.
    if (refusedWork.empty() || gameTime - lastRefusedReport < kRefusedReportInterval)
        return;
    lastRefusedReport = gameTime;
    writeRefused();
}

void RuntimeCore::writeRefused()
{
    std::vector<RefusedHostWork> refused;
    // The swap empties refusedWork even when there is no output callback, so counts never build up
    // across reports.
    refused.swap(refusedWork);
    for (const RefusedHostWork& work : refused) {
        if (!callbacks.output)
            continue;
        std::string line = std::string("Script error while ") + work.what + ": " + work.message;
        // A count above one appends the tally, for example "(5 times)" or "(5 events dropped)".
        if (work.count > 1)
            line += " (" + std::to_string(work.count) + " " + work.skipped + ")";
        writeOutput(line);
    }
}
