// Tweens: TweenService:Create, the Tween kind and the per-step work that
// moves the tweened properties.
//
// [SECTION] Methods and kind rows
// [SECTION] Stepping
// [SECTION] Lifetime
#include "script/datatypes.h"
#include "script/easing.h"
#include "script/enums.h"
#include "script/instance_kinds.h"
#include "platform/close_request.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/script_scheduler.h"
#include "script/signal_ids.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// PlaybackState items a tween reports.
constexpr int kPlaybackPlaying = 1;
constexpr int kPlaybackCompleted = 3;
constexpr int kPlaybackCancelled = 4;

// Shortest pass a tween takes, so a zero duration still divides. Taken as the
// float a frame's dt carries, so a step of 0.0001 s does finish it.
constexpr double kMinimumTime = double(0.0001f);

// Reads and writes go through the target's own indexing, so a tween can move
// whatever a script could read and assign.
int tweenGet(lua_State* L)
{
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

int tweenSet(lua_State* L)
{
    lua_settop(L, 3);
    lua_settable(L, 1);
    return 0;
}

// One name each, so that the closure made up front is the one each read
// and move finds.
constexpr NativeMethod kTweenGet {tweenGet, "tweenGet"};
constexpr NativeMethod kTweenSet {tweenSet, "tweenSet"};

std::string errorText(lua_State* L, const char* fallback)
{
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tostring(L, -1);
    return fallback;
}

TweenState& tweenAt(lua_State* L, RuntimeCore* runtime, int id)
{
    auto tween = runtime->tweens.find(id);
    if (tween == runtime->tweens.end())
        luaL_error(L, "tween no longer exists");
    return tween->second;
}

// What a tween holds outside the Luau heap.
uint64_t tweenHostBytes(const TweenState& tween)
{
    uint64_t bytes = sizeof(std::pair<const int, TweenState>) + kHostAllocationOverhead;
    bytes += tween.goals.capacity() * sizeof(TweenGoal) + kHostAllocationOverhead;
    for (const TweenGoal& goal : tween.goals)
        bytes += heapTextBytes(goal.property);
    // Its place in the list of tweens to look at once stopped.
    return bytes + sizeof(int);
}

int checkTween(lua_State* L)
{
    return checkInstanceOf(L, 1, script::Tween, "Tween").id;
}

void fireCompleted(RuntimeCore* runtime, int index, int playbackState)
{
    runtime->fire(SignalId::Completed, index, [playbackState](lua_State* L) {
        pushEnumItem(L, PlaybackState, playbackState);
        return 1;
    });
}

// Where a tween stands after t seconds of its passes: the alpha to ease and
// whether it has run all of them.
float tweenAlpha(const TweenInfo& info, double t, bool& finished)
{
    const double d = std::max(double(info.time), kMinimumTime);
    const double cycle = info.reverses ? 2.0 * d : d;
    finished = info.repeatCount >= 0 && t >= (double(info.repeatCount) + 1.0) * cycle;
    if (finished)
        return info.reverses ? 0.0f : 1.0f;
    const double u = std::fmod(t, cycle);
    double alpha = std::min(d, u) / d;
    if (info.reverses && u > d)
        alpha = 1.0 - (u - d) / d;
    return float(alpha);
}

} // namespace

std::vector<NativeMethod> tweenHostMethods()
{
    return {kTweenGet, kTweenSet};
}

//-----------------------------------------------------------------------------
// [SECTION] Methods and kind rows
//-----------------------------------------------------------------------------

int createTween(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    script::Ref target = checkInstance(L, 2);
    if (!kindOf(target.kind).tweenable)
        luaL_error(L, "only parts and GUI objects can be tweened");
    TweenState tween;
    tween.target = target;
    tween.ownerScript = runtime->scriptIndexOf(L);
    tween.info = checkTweenInfo(L, 3);
    luaL_checktype(L, 4, LUA_TTABLE);
    lua_pushnil(L);
    while (lua_next(L, 4)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t length = 0;
            const char* key = lua_tolstring(L, -2, &length);
            tween.goals.push_back({std::string(key, length), 0, 0});
        }
        lua_pop(L, 1);
    }
    if (runtime->nextTweenId == std::numeric_limits<int>::max())
        luaL_error(L, "tween limit reached");
    tween.chargedBytes = tweenHostBytes(tween);
    if (!runtime->roomForHost(tween.chargedBytes))
        luaL_error(L, "not enough memory");
    // References only once nothing can fail before the tween is kept.
    tween.targetRef = lua_ref(L, 2);
    size_t next = 0;
    lua_pushnil(L);
    while (lua_next(L, 4)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            tween.goals[next].propertyRef = lua_ref(L, -2);
            tween.goals[next++].goalRef = lua_ref(L, -1);
        }
        lua_pop(L, 1);
    }
    const int id = runtime->nextTweenId++;
    runtime->chargeHost(tween.chargedBytes);
    runtime->tweens.emplace(id, std::move(tween));
    // Unreachable until the reference below is made.
    runtime->tweenStopped(id);
    pushRef(L, script::Tween, id, 0);
    return 1;
}

namespace {

// tween:Play(): reads the start values now and runs from the beginning.
int playTween(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    // The receiver keeps the tween, and the list's entries stay where they
    // are while reads run script code that creates tweens.
    TweenState& tween = tweenAt(L, runtime, checkTween(L));
    const size_t goalCount = tween.goals.size();
    for (size_t g = 0; g < goalCount; ++g) {
        const TweenGoal goal = tween.goals[g];
        if (goal.startRef != 0) {
            lua_unref(L, goal.startRef);
            tween.goals[g].startRef = 0;
        }
        pushMethod(L, kTweenGet.function, kTweenGet.name);
        lua_getref(L, tween.targetRef);
        lua_getref(L, goal.propertyRef);
        if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
            std::string message = errorText(L, "tween error");
            luaL_error(L, "cannot tween %s: %s", goal.property.c_str(), message.c_str());
        }
        tween.goals[g].startRef = lua_ref(L, -1);
        lua_pop(L, 1);
    }
    tween.elapsed = 0.0;
    tween.playing = true;
    runtime->playingTweens.insert(checkTween(L));
    ++tween.plays;
    return 0;
}

// tween:Cancel() and tween:Pause(): stop a playing tween; Completed fires
// with Cancelled. There is no paused state to resume from.
int cancelTween(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    const int id = checkTween(L);
    TweenState& tween = tweenAt(L, runtime, id);
    if (!tween.playing)
        return 0;
    tween.playing = false;
    runtime->playingTweens.erase(id);
    fireCompleted(runtime, id, kPlaybackCancelled);
    return 0;
}

void getPlaybackState(lua_State* L, RuntimeCore* runtime, const script::Ref& self)
{
    auto tween = runtime->tweens.find(self.id);
    bool playing = tween != runtime->tweens.end() && tween->second.playing;
    pushEnumItem(L, PlaybackState, playing ? kPlaybackPlaying : kPlaybackCompleted);
}

const MemberRow kTweenMembers[] = {
    {"PlaybackState", getPlaybackState, nullptr},
};

const MethodRow kTweenMethods[] = {
    {"Play", playTween},
    {"Cancel", cancelTween},
    {"Pause", cancelTween},
};

const EventRow kTweenEvents[] = {
    {"Completed", SignalId::Completed},
};

} // namespace

const InstanceKind kTweenKind {
    .kind = script::Tween,
    .members = kTweenMembers,
    .methods = kTweenMethods,
    .events = kTweenEvents,
    .className = "Tween",
    .name = nameIsClassName,
    .parent = noParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
};

const InstanceKind& tweenKind()
{
    return kTweenKind;
}

//-----------------------------------------------------------------------------
// [SECTION] Stepping
//-----------------------------------------------------------------------------

void RuntimeCore::stepTweens(float dt)
{
    // Only the tweens that play are walked. A pass keeps to a share of the
    // step's time of its own (the game's share), whatever the game's
    // scripts took before it, and makes one write at least: writes and
    // Completed listeners run script code, and a pass begins where the last
    // one ran out of time, so slow tweens can't keep the ones after them
    // from ever moving or completing. That code may create tweens, which
    // get higher numbers and are stepped in this pass too, or drop some; so
    // the next tween is looked up again every time.
    tweenPassStart = nowSeconds();
    tweenPassWrites = 0;
    const int first = firstTweenToWrite;
    firstTweenToWrite = 0;
    bool cut = false;
    auto pass = [&](std::set<int>::iterator tween, int end) {
        while (tween != playingTweens.end() && *tween < end) {
            const int id = *tween;
            if (!advanceTween(id, dt) && !cut) {
                cut = true;
                firstTweenToWrite = id;
            }
            tween = playingTweens.upper_bound(id);
        }
    };
    pass(playingTweens.lower_bound(first), std::numeric_limits<int>::max());
    pass(playingTweens.begin(), first);
}

bool RuntimeCore::tweenPassTimeUsed() const
{
    return tweenPassWrites > 0 &&
           (nowSeconds() - tweenPassStart >= stepShareSeconds || closeRequested());
}

bool RuntimeCore::writeMayRunScriptCode(const script::Ref& target, const TweenGoal& goal, float g)
{
    // A Value's write starts its Changed handlers, which run inside the
    // write, so each sees the value its own change set.
    if (target.kind == script::Object && hasConnections(SignalId::Changed, target.id))
        return true;
    // Only a script's own table or proxy can carry a metamethod written in
    // Luau: object references and datatype values are userdata of the
    // runtime's tags with native metatables. Such a value never blends, so
    // what is written is the start value until the curve reaches 1, then
    // the goal.
    const int written = g >= 1.0f || goal.startRef == 0 ? goal.goalRef : goal.startRef;
    lua_getref(luaState, written);
    const int type = lua_type(luaState, -1);
    const int tag = type == LUA_TUSERDATA ? lua_userdatatag(luaState, -1) : 0;
    const bool runtimeValue = tag == kInstanceTag || (tag >= kVector3Tag && tag <= kLastDatatypeTag);
    lua_pop(luaState, 1);
    return type == LUA_TTABLE || (type == LUA_TUSERDATA && !runtimeValue);
}

RuntimeCore::TweenWrite RuntimeCore::writePlainly(int targetRef, const TweenGoal& goal, float g)
{
    std::string error;
    bool outOfMemory = false;
    const bool written = tryHostCall(
        [&](lua_State* L) {
            lua_getref(L, targetRef);
            lua_getref(L, goal.propertyRef);
            lua_getref(L, goal.startRef != 0 ? goal.startRef : goal.goalRef);
            lua_getref(L, goal.goalRef);
            // The blend goes straight to the setter, which copies it.
            if (!lerpValuesInto(L, -2, -1, g, blendTargets))
                lua_pushvalue(L, g >= 1.0f ? -1 : -2);
            lua_replace(L, -3);
            lua_pop(L, 1);
            lua_settable(L, -3);
        },
        error, false, &outOfMemory);
    if (written)
        return TweenWrite::Written;
    if (outOfMemory)
        return TweenWrite::Waits;
    OutputLine line;
    line.append("Tween stopped: ");
    line.append(error);
    writeOutput(line);
    return TweenWrite::Stopped;
}

RuntimeCore::TweenWrite RuntimeCore::writeAsScriptCode(int targetRef, int owner, const TweenGoal& goal, float g)
{
    // On a thread of the tween's script, like the script's own writes:
    // whatever script code the write reaches runs under that script's
    // limits, never on the main state.
    lua_State* thread = nullptr;
    std::string error;
    bool outOfMemory = false;
    bool prepared = tryHostCall(
        [&](lua_State*) {
            // A second attempt, after a collection, takes the same thread.
            if (thread)
                lua_settop(thread, 0);
            else
                thread = handlerThread(owner);
            pushMethod(thread, kTweenSet.function, kTweenSet.name);
            lua_getref(thread, targetRef);
            lua_getref(thread, goal.propertyRef);
            lua_getref(thread, goal.startRef != 0 ? goal.startRef : goal.goalRef);
            lua_getref(thread, goal.goalRef);
            if (lerpValues(thread, -2, -1, g)) {
                lua_replace(thread, -3);
                lua_pop(thread, 1);
            } else if (g >= 1.0f) {
                // Values without a blend switch once the curve reaches the goal.
                lua_remove(thread, -2);
            } else {
                lua_pop(thread, 1);
            }
        },
        error, false, &outOfMemory);
    if (!prepared) {
        if (thread)
            closeThread(thread);
        if (outOfMemory)
            return TweenWrite::Waits;
        noteRefused("moving a tween", "times", error);
        return TweenWrite::Stopped;
    }
    return runAsScriptCode(thread, 3, "Tween stopped") ? TweenWrite::Written : TweenWrite::Stopped;
}

bool RuntimeCore::advanceTween(int id, float dt)
{
    TweenState& tween = tweens.at(id);
    tween.elapsed += dt;
    const double t = tween.elapsed - double(tween.info.delayTime);
    if (t < 0.0)
        return true;
    // The elapsed time is kept: the next step writes where the tween then
    // stands, and completes it.
    if (tweenPassTimeUsed())
        return false;
    bool finished = false;
    const float alpha = tweenAlpha(tween.info, t, finished);
    const float g = ease(tween.info.easingStyle, tween.info.easingDirection, alpha);
    const int targetRef = tween.targetRef;
    const script::Ref target = tween.target;
    const int owner = tween.ownerScript;
    const int plays = tween.plays;
    // The writes may run script code, which may change or drop this tween
    // once it stops; work on copies and look it up again afterwards.
    const std::vector<TweenGoal> goals = tween.goals;
    auto stop = [&] {
        auto stopped = tweens.find(id);
        if (stopped == tweens.end() || !stopped->second.playing)
            return false;
        stopped->second.playing = false;
        playingTweens.erase(id);
        tweenStopped(id);
        return true;
    };
    for (const TweenGoal& goal : goals) {
        if (tweenPassTimeUsed())
            return false;
        TweenWrite write = TweenWrite::Waits;
        if (!writeMayRunScriptCode(target, goal, g)) {
            write = writePlainly(targetRef, goal, g);
        } else if (!heapFullForThisStep()) {
            // At the cap a thread for it would be refused all this step.
            write = writeAsScriptCode(targetRef, owner, goal, g);
        }
        ++tweenPassWrites;
        if (write == TweenWrite::Waits)
            return false;
        if (write == TweenWrite::Stopped) {
            stop();
            return true;
        }
        // The write's script code may have cancelled the tween, played it
        // again or let it go: the copies would then write moves it no longer
        // makes, from references that may have been released.
        auto current = tweens.find(id);
        if (current == tweens.end() || !current->second.playing || current->second.plays != plays)
            return true;
    }
    if (finished && stop())
        fireCompleted(this, id, kPlaybackCompleted);
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Lifetime
//-----------------------------------------------------------------------------

void RuntimeCore::recordRefMade(int kind, int id)
{
    if (kind == script::DataStore) {
        auto store = dataStores.find(id);
        if (store != dataStores.end())
            ++store->second.liveRefs;
        return;
    }
    auto tween = tweens.find(id);
    if (tween != tweens.end())
        ++tween->second.liveRefs;
}

void RuntimeCore::recordRefCollected(int kind, int id)
{
    if (kind == script::DataStore) {
        auto store = dataStores.find(id);
        if (store != dataStores.end() && --store->second.liveRefs == 0)
            idleDataStores.push_back(id);
        return;
    }
    auto tween = tweens.find(id);
    if (tween != tweens.end() && --tween->second.liveRefs == 0)
        tweenStopped(id);
}

void RuntimeCore::tweenStopped(int id)
{
    // A tween comes here when it is made, when it stops and when its last
    // reference goes: a few times per tween and step at most, and the list
    // is emptied every step.
    idleTweens.push_back(id);
}

void RuntimeCore::releaseUnreachableRecords()
{
    std::vector<int> ids;
    ids.swap(idleTweens);
    for (int id : ids) {
        auto tween = tweens.find(id);
        if (tween != tweens.end() && tween->second.liveRefs == 0 && !tween->second.playing)
            freeTween(tween);
    }
    ids.clear();
    ids.swap(idleDataStores);
    for (int id : ids) {
        auto store = dataStores.find(id);
        if (store == dataStores.end() || store->second.liveRefs > 0)
            continue;
        dataStoreIndex.erase(store->second.name);
        releaseHost(store->second.chargedBytes);
        dataStores.erase(store);
    }
}

void RuntimeCore::freeTween(std::map<int, TweenState>::iterator tween)
{
    const int id = tween->first;
    lua_unref(luaState, tween->second.targetRef);
    for (const TweenGoal& goal : tween->second.goals) {
        if (goal.startRef != 0)
            lua_unref(luaState, goal.startRef);
        lua_unref(luaState, goal.goalRef);
        lua_unref(luaState, goal.propertyRef);
    }
    playingTweens.erase(id);
    releaseHost(tween->second.chargedBytes);
    tweens.erase(tween);
    // Its Completed can't fire again, and no script can reach its signal.
    dropConnections(SignalId::Completed, id);
}
