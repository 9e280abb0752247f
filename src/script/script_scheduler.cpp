// Waits, tasks and the per-frame step.
#include "script/script_scheduler.h"

#include "platform/close_request.h"
#include "script/function_fields.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/signal_ids.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <vector>

namespace {

// NaN and anything shorter than a frame wait one frame; a NaN wake time would
// otherwise never come due.
double clampedDelay(double seconds)
{
    return seconds >= kMinimumWait ? seconds : kMinimumWait;
}

// A new thread of the caller's script holding the whole stack of L (the
// function and its arguments), which leaves L empty.
lua_State* threadWithStackOf(RuntimeCore* runtime, lua_State* L)
{
    int count = lua_gettop(L);
    lua_State* thread = runtime->handlerThread(runtime->scriptIndexOf(L));
    try {
        if (!lua_checkstack(thread, count))
            luaL_error(L, "too many arguments to start a thread with");
    } catch (...) {
        runtime->closeThread(thread);
        throw;
    }
    lua_xmove(L, thread, count);
    return thread;
}

} // namespace

void scheduleWait(lua_State* L, double seconds)
{
    RuntimeCore* runtime = runtimeOf(L);
    runtime->scheduleWake({L, runtime->gameTime + clampedDelay(seconds), runtime->gameTime, -1});
}

namespace {

int scheduleDelayed(lua_State* L, double delay)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    RuntimeCore* runtime = runtimeOf(L);
    int nargs = lua_gettop(L) - 1;
    lua_State* thread = threadWithStackOf(runtime, L);
    runtime->scheduleWake({thread, runtime->gameTime + clampedDelay(delay), runtime->gameTime, nargs});
    return 0;
}

int waitSeconds(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (!runtime->threadRefs.count(L))
        luaL_error(L, "wait() can only be used directly in a script or task thread");
    double seconds = luaL_optnumber(L, 1, 0.0);
    // A thread that can't yield here gets Luau's own error from lua_yield,
    // and must not be left queued while it runs on.
    if (lua_isyieldable(L))
        scheduleWait(L, seconds);
    lua_settop(L, 0);
    return lua_yield(L, 0);
}

// Whoever resumed it, the values it was resumed with are wait's results: the
// game time waited, or a script's own.
int waitContinued(lua_State* L, int)
{
    runtimeOf(L)->wokenForItsWait(L);
    return lua_gettop(L);
}

int spawnTask(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    RuntimeCore* runtime = runtimeOf(L);
    int nargs = lua_gettop(L) - 1;
    const int owner = runtime->scriptIndexOf(L);
    lua_State* thread = threadWithStackOf(runtime, L);
    // Nothing hands the thread out, so one that finishes runs the next.
    if (runtime->resume(thread, nargs, true))
        runtime->spareHandlerScript = owner;
    return 0;
}

int delayTask(lua_State* L)
{
    double seconds = luaL_checknumber(L, 1);
    lua_remove(L, 1);
    return scheduleDelayed(L, seconds);
}

int deferTask(lua_State* L)
{
    return scheduleDelayed(L, 0.0);
}

} // namespace

void RuntimeCore::scheduleWake(const WaitingThread& entry)
{
    ThreadWait& wait = threadWaits[entry.thread];
    giveUp(wait);
    const uint64_t id = nextWaitId++;
    waiting.push_back(entry);
    waiting.back().waitId = id;
    std::push_heap(waiting.begin(), waiting.end(), wakesLater);
    wait = {id, ThreadWait::Kind::Timer, 0};
}

void RuntimeCore::waitForReply(lua_State* thread, ThreadWait::Kind kind, unsigned requestId)
{
    ThreadWait& wait = threadWaits[thread];
    giveUp(wait);
    wait = {nextWaitId++, kind, requestId};
}

void RuntimeCore::abandonWait(lua_State* thread)
{
    if (auto wait = threadWaits.find(thread); wait != threadWaits.end())
        giveUp(wait->second);
}

void RuntimeCore::giveUp(ThreadWait& wait)
{
    const ThreadWait given = wait;
    wait.kind = ThreadWait::Kind::None;
    switch (given.kind) {
    case ThreadWait::Kind::None:
        break;
    case ThreadWait::Kind::Timer:
        // Left in the heap, unless such waits have grown to half of it: a
        // look at each costs each wait given up a constant.
        if (++givenUpWaits > waiting.size() / 2 + kFirstEndedInvokeSweep) {
            std::erase_if(waiting, [this](const WaitingThread& entry) { return !isCurrentTimer(entry); });
            std::make_heap(waiting.begin(), waiting.end(), wakesLater);
            givenUpWaits = 0;
        }
        break;
    case ThreadWait::Kind::Due:
        break; // its entry in wakingNow no longer matches
    case ThreadWait::Kind::Reply:
        if (pendingInvokes.erase(given.requestId))
            releaseHost(kWaitingInvokeBytes);
        break;
    case ThreadWait::Kind::DataAnswer: {
        // At most kMaxPendingDataStoreRequests of them.
        auto request = std::find_if(pendingDataRequests.begin(), pendingDataRequests.end(),
                                    [&given](const PendingDataRequest& each) { return each.id == given.requestId; });
        if (request != pendingDataRequests.end()) {
            pendingDataRequests.erase(request);
            releaseHost(kWaitingDataRequestBytes);
        }
        break;
    }
    }
}

bool RuntimeCore::isCurrentTimer(const WaitingThread& wait) const
{
    auto current = threadWaits.find(wait.thread);
    return current != threadWaits.end() && current->second.kind == ThreadWait::Kind::Timer &&
           current->second.id == wait.waitId;
}

bool RuntimeCore::wokenForItsWait(lua_State* thread)
{
    if (wokenThread == thread) {
        wokenThread = nullptr;
        return true;
    }
    abandonWait(thread);
    // Only a thread the runtime still holds is looked at later: one it let
    // go (a reply the heap couldn't take ends its thread) is the script's
    // alone, and may be collected once the script drops it.
    if (threadRefs.contains(thread))
        resumedByScripts.insert(thread);
    return false;
}

void RuntimeCore::closeThreadsEndedByScripts()
{
    if (resumedByScripts.size() >= kFirstEndedInvokeSweep && resumedByScripts.size() < nextResumedSweep)
        return;
    std::vector<lua_State*> ended;
    for (auto thread = resumedByScripts.begin(); thread != resumedByScripts.end();) {
        const int status = lua_costatus(luaState, *thread);
        if (status == LUA_COFIN || status == LUA_COERR) {
            ended.push_back(*thread);
            ++thread;
        } else if (isWaiting(*thread)) {
            // The runtime holds it again, and closes it when it ends.
            thread = resumedByScripts.erase(thread);
        } else {
            ++thread;
        }
    }
    for (lua_State* thread : ended)
        closeThread(thread);
    nextResumedSweep = std::max(kFirstEndedInvokeSweep, 2 * resumedByScripts.size());
}

void RuntimeCore::resumeForWait(lua_State* thread, int nargs)
{
    wokenThread = thread;
    resume(thread, nargs);
    // A resume refused before the thread ran leaves it set.
    wokenThread = nullptr;
}

void RuntimeCore::takeDueWaits()
{
    // Due in the order the waits were made, which their ids keep.
    std::vector<WaitingThread> due;
    while (!waiting.empty() && gameTime >= waiting.front().wakeTime) {
        std::pop_heap(waiting.begin(), waiting.end(), wakesLater);
        const WaitingThread& entry = waiting.back();
        auto wait = threadWaits.find(entry.thread);
        if (wait != threadWaits.end() && wait->second.kind == ThreadWait::Kind::Timer &&
            wait->second.id == entry.waitId) {
            wait->second.kind = ThreadWait::Kind::Due;
            due.push_back(entry);
        } else if (givenUpWaits > 0) {
            --givenUpWaits;
        }
        waiting.pop_back();
    }
    std::sort(due.begin(), due.end(),
              [](const WaitingThread& a, const WaitingThread& b) { return a.waitId < b.waitId; });
    wakingNow.insert(wakingNow.end(), due.begin(), due.end());
}

bool RuntimeCore::stepBudgetUsed() const
{
    if (stepping)
        return nowSeconds() - stepStart >= stepShareSeconds || closeRequested();
    return hostFiring &&
           (*hostFireSeconds + (nowSeconds() - hostFireStart) >= kStepScriptBudgetSeconds || closeRequested());
}

bool RuntimeCore::hostTimeUsed() const
{
    return *hostFireSeconds >= kStepScriptBudgetSeconds || closeRequested();
}

bool RuntimeCore::hostWorkMustWait() const
{
    return !wakingNow.empty() || hostTimeUsed();
}

HostWorkTiming::HostWorkTiming(RuntimeCore& runtime)
    : runtime_(runtime)
{
    runtime_.hostFiring = true;
    runtime_.hostFireStart = nowSeconds();
}

HostWorkTiming::~HostWorkTiming()
{
    *runtime_.hostFireSeconds += nowSeconds() - runtime_.hostFireStart;
    runtime_.hostFiring = false;
}

void RuntimeCore::runDueThreads(bool atLeastOne)
{
    for (bool first = atLeastOne; !wakingNow.empty() && (first || !stepBudgetUsed()); first = false) {
        const WaitingThread entry = wakingNow.front();
        if (entry.deferredFire != 0) {
            auto deferred = deferredFires.find(entry.deferredFire);
            // The walk goes on from where it stopped; cut short again, it
            // keeps its place at the front.
            if (!walkFire(deferred->second.walk, deferred->second.pushArgs, first))
                break;
            wakingNow.pop_front();
            releaseHost(kDeferredFireBytes);
            deferredFires.erase(deferred);
            continue;
        }
        wakingNow.pop_front();
        // A thread closed meanwhile, or one a script resumed in the middle
        // of this wait, no longer waits for it.
        auto wait = threadWaits.find(entry.thread);
        if (wait == threadWaits.end() || wait->second.kind != ThreadWait::Kind::Due ||
            wait->second.id != entry.waitId)
            continue;
        wait->second.kind = ThreadWait::Kind::None;
        lua_State* thread = entry.thread;

        // A script can finish or close its own waiting thread behind the
        // scheduler's back; only a thread still suspended is woken.
        int status = lua_costatus(luaState, thread);
        if (status == LUA_COFIN || status == LUA_COERR)
            closeThread(thread);
        if (status != LUA_COSUS)
            continue;
        if (entry.nargs >= 0) {
            resume(thread, entry.nargs);
            continue;
        }
        double waited = gameTime - entry.startTime;
        if (hostCall("waking a thread", [&](lua_State*) {
                lua_checkstack(thread, 1);
                lua_pushnumber(thread, waited);
            }))
            resumeForWait(thread, 1);
        else
            closeThread(thread);
    }
}

void RuntimeCore::step(float dt)
{
    gameTime += dt;
    unsteppedTime += dt;
    stepping = true;
    stepStart = nowSeconds();
    *hostFireSeconds = 0.0;
    ++stepCount;

    closeThreadsEndedByScripts();
    // The data store's answers join the server's queue, behind what it sent.
    pollDataStore();
    // The game's own work and the server's queue share the step's time:
    // while the queue holds work the game's takes half of it, and the queue
    // whatever the game left. Each runs at least one piece of its work
    // whatever the other took, so a server whose messages come faster than
    // they run can't hold the game's Heartbeat and waits, nor a game always
    // busy hold back what the server sends.
    stepShareSeconds = serverQueue.empty() ? kStepScriptBudgetSeconds : kStepScriptBudgetSeconds / 2;
    runGameWork();
    stepShareSeconds = kStepScriptBudgetSeconds;
    runServerWork(true);
    stepping = false;
    reportRefused();
}

void RuntimeCore::runGameWork()
{
    // What earlier steps left over goes first. While some is still left,
    // this step's own work waits as well, so the backlog never outgrows one
    // step; its time goes to the next Heartbeat.
    runDueThreads(true); // the first always runs, so every step makes progress
    if (!wakingNow.empty())
        return;
    const float stepDt = float(unsteppedTime);
    unsteppedTime = 0.0;

    // Due entries leave `waiting` in order; entries added while they run wait
    // for the next step.
    takeDueWaits();
    runDueThreads(false);
    expireDebris();

    releaseUnreachableRecords();
    stepTweens(stepDt);
    fire(SignalId::Heartbeat, 0, [stepDt](lua_State* L) {
        lua_pushnumber(L, stepDt);
        return 1;
    });
    if (isClient)
        fire(SignalId::RenderStepped, 0, [stepDt](lua_State* L) {
            lua_pushnumber(L, stepDt);
            return 1;
        });
    detectTouches();
}

void registerSchedulerGlobals(lua_State* L)
{
    lua_pushcclosurek(L, waitSeconds, "wait", 0, waitContinued);
    lua_setglobal(L, "wait");

    lua_newtable(L);
    setFunctionFields(L, {
                             {"wait", waitSeconds, waitContinued},
                             {"spawn", spawnTask},
                             {"delay", delayTask},
                             {"defer", deferTask},
                         });
    lua_setglobal(L, "task");
}
