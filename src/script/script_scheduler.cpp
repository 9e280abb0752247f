// Waits, tasks and the per-frame step.
#include "script/script_scheduler.h"

#include "platform/close_request.h"
#include "script/function_fields.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/signal_ids.h"

#include <lua.h>
#include <lualib.h>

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
        runtime->scheduleWake({L, runtime->gameTime + clampedDelay(seconds), runtime->gameTime, -1});
    return lua_yield(L, 0);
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
    waiting.push_back(entry);
    ++queuedWakes[entry.thread];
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
    size_t done = 0;
    for (; done < wakingNow.size() && ((atLeastOne && done == 0) || !stepBudgetUsed()); ++done) {
        WaitingThread entry = wakingNow[done];
        if (entry.deferredFire != 0) {
            auto deferred = deferredFires.find(entry.deferredFire);
            // The walk goes on from where it stopped; cut short again, it
            // keeps its place at the front.
            if (!walkFire(deferred->second.walk, deferred->second.pushArgs, atLeastOne && done == 0))
                break;
            releaseHost(kDeferredFireBytes);
            deferredFires.erase(deferred);
            wakingNow[done].deferredFire = 0;
            continue;
        }
        if (!entry.thread)
            continue; // closed while earlier entries ran
        wakingNow[done].thread = nullptr;
        lua_State* thread = entry.thread;
        if (--queuedWakes[thread] == 0)
            queuedWakes.erase(thread);

        // A script can resume, finish or close its own waiting thread behind
        // the scheduler's back; only a thread still suspended is woken.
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
            resume(thread, 1);
        else
            closeThread(thread);
    }
    wakingNow.erase(wakingNow.begin(), wakingNow.begin() + done);
}

void RuntimeCore::step(float dt)
{
    gameTime += dt;
    unsteppedTime += dt;
    stepping = true;
    stepStart = nowSeconds();
    *hostFireSeconds = 0.0;
    ++stepCount;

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
    size_t kept = 0;
    for (const WaitingThread& entry : waiting) {
        if (gameTime >= entry.wakeTime)
            wakingNow.push_back(entry);
        else
            waiting[kept++] = entry;
    }
    waiting.resize(kept);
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
    lua_pushcfunction(L, waitSeconds, "wait");
    lua_setglobal(L, "wait");

    lua_newtable(L);
    setFunctionFields(L, {
                             {"wait", waitSeconds},
                             {"spawn", spawnTask},
                             {"delay", delayTask},
                             {"defer", deferTask},
                         });
    lua_setglobal(L, "task");
}
