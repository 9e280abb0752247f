// Scripts written to hurt the client: each must end in a clear script error
// or a harmless result, and leave the client, its frames and its character
// sound. These also run under AddressSanitizer and UBSan.
#include "load_fixture.h"

#include "platform/close_request.h"
#include "platform/game_clock.h"
#include "script/data_store.h"
#include "script/datatypes.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_scheduler.h"
#include "script/script_state.h"
#include "script/signal_ids.h"
#include "script/value_codec.h"
#include "support/hostile_gui_scripts.h"
#include "support/script_heap_filler.h"

#include "payload_bytes.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <vector>

namespace {

class HostileHealth : public ScriptFixture {
protected:
    HostileHealth()
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.humanoidChanged = [this](int, const HumanoidState& state) { reports.push_back(state); };
        rebuild(callbacks);
        runtime->playerAdded(1, "Me", 1);
    }

    const HumanoidState& humanoid() { return runtime->core().players[1].humanoid; }

    std::vector<HumanoidState> reports;
};

bool isSound(const HumanoidState& state)
{
    return std::isfinite(state.health) && std::isfinite(state.maxHealth) && state.maxHealth >= 1.0f &&
           state.health >= 0.0f && state.health <= state.maxHealth;
}

TEST_F(HostileHealth, NonFiniteValuesAreRefusedAndNeverReachTheCharacter)
{
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"h.MaxHealth = 0/0", "MaxHealth must be a finite number"},
        {"h.MaxHealth = math.huge", "MaxHealth must be a finite number"},
        {"h.MaxHealth = -math.huge", "MaxHealth must be a finite number"},
        {"h.Health = 0/0", "Health must be a finite number"},
        {"h.Health = math.huge", "Health must be a finite number"},
        {"h.Health = -math.huge", "Health must be a finite number"},
        {"h:TakeDamage(0/0)", "damage must be a finite number"},
        {"h:TakeDamage(math.huge)", "damage must be a finite number"},
        {"h:TakeDamage(-math.huge)", "damage must be a finite number"},
    };
    run("Watcher", "workspace.Me.Humanoid.Died:Connect(function() print('died') end)");
    for (const Case& c : cases) {
        output.clear();
        run("Test", std::string("local h = workspace.Me.Humanoid\n") + c.statement);
        EXPECT_TRUE(outputContains(std::string("Test:2: ") + c.error)) << c.statement << "\n" << allOutput();
        EXPECT_FALSE(outputContains("died")) << c.statement;
        EXPECT_EQ(humanoid().health, 100.0f) << c.statement;
        EXPECT_EQ(humanoid().maxHealth, 100.0f) << c.statement;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(HostileHealth, HugeFiniteValuesStayWithinZeroAndMaxHealth)
{
    run("Watcher", "workspace.Me.Humanoid.Died:Connect(function() print('died') end)");
    const char* statements[] = {
        "h.MaxHealth = 1e300", "h.Health = 1e300",  "h:TakeDamage(-1e300)", "h:TakeDamage(1e300)",
        "h.Health = -1e300",   "h.MaxHealth = -1e300", "h.MaxHealth = 2^1023", "h.Health = 2^63",
    };
    for (const char* statement : statements) {
        run("Test", std::string("local h = workspace.Me.Humanoid\n") + statement);
        EXPECT_TRUE(isSound(humanoid())) << statement << ": " << humanoid().health << " of " << humanoid().maxHealth;
    }
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
    // Only the two falls to zero are deaths.
    EXPECT_EQ(outputCount("[Watcher] died"), 2) << allOutput();
    ASSERT_FALSE(reports.empty());
    for (const HumanoidState& report : reports)
        EXPECT_TRUE(isSound(report)) << report.health << " of " << report.maxHealth;
}

const std::string kRunawayText =
    "script ran for over 1 second(s) without yielding; add task.wait() inside long loops";

using HostileTimeLimit = ScriptFixture;

// A task or handler that runs away is ended alone: the script that started
// it goes on, with a fresh budget, and prints.
TEST_F(HostileTimeLimit, AChildsOverrunDoesNotEndItsCaller)
{
    struct Case {
        const char* source;
        const char* printedAfter;
    };
    const Case cases[] = {
        {"task.spawn(function() while true do end end) print('caller goes on')", "caller goes on"},
        {"task.spawn(function() while true do pcall(function() while true do end end) end end) print('caller goes on')",
         "caller goes on"},
        {"task.spawn(function() task.spawn(function() while true do end end) print('middle goes on') end)",
         "middle goes on"},
        {"coroutine.wrap(function() task.spawn(function() while true do end end) end)() print('caller goes on')",
         "caller goes on"},
        // Half a second of the caller's own work after the overrun.
        {"task.spawn(function() while true do end end) for i = 1, 50 do end print('fresh budget')", "fresh budget"},
        {"local v = Instance.new('IntValue') v.Changed:Connect(function() while true do end end) v.Value = 1 "
         "print('setter goes on')",
         "setter goes on"},
        // Member reads by constant name take no metamethod call.
        {"task.spawn(function() local w = workspace while true do local n, p = w.Name, w.Parent end end) "
         "print('caller goes on')",
         "caller goes on"},
    };
    for (const Case& c : cases) {
        RacingClock clock(0.01);
        output.clear();
        // Each in a frame of its own: the last one's took its time.
        rebuild(recordingCallbacks());
        step(1.0f / 60.0f);
        run("Test", c.source);
        EXPECT_EQ(outputCount(kRunawayText), 1) << c.source << "\n" << allOutput();
        EXPECT_TRUE(outputContains(std::string("[Test] ") + c.printedAfter)) << c.source << "\n" << allOutput();
        EXPECT_EQ(runtime->core().overBudgetDepth, 0);
        EXPECT_EQ(runtime->core().resumeDepth, 0);
    }
}

TEST_F(HostileTimeLimit, AHandlerOverrunInOneScriptDoesNotEndAnother)
{
    RacingClock clock(0.01);
    run("Listener", R"(
        local shared = Instance.new('IntValue', game.ReplicatedStorage)
        shared.Name = 'Shared'
        shared.Changed:Connect(function() while true do end end)
    )");
    run("Setter", "game.ReplicatedStorage.Shared.Value = 1 print('setter goes on')");
    EXPECT_EQ(outputCount("Script error in Listener: " + kRunawayText), 1) << allOutput();
    EXPECT_TRUE(outputContains("[Setter] setter goes on")) << allOutput();
    EXPECT_FALSE(outputContains("Script error in Setter")) << allOutput();
}

// Each overrun hands the caller a fresh budget, but one resume from the host
// can't hold the frame for more than two budgets by starting runaways.
TEST_F(HostileTimeLimit, ACallerStartingRunawaysForeverIsEndedToo)
{
    RacingClock clock(0.01);
    run("Test", "while true do task.spawn(function() while true do end end) end print('never')");
    EXPECT_FALSE(outputContains("never")) << allOutput();
    EXPECT_GE(outputCount(kRunawayText), 2) << allOutput();
    EXPECT_LE(outputCount(kRunawayText), 3) << allOutput();
    EXPECT_EQ(runtime->core().overBudgetDepth, 0);
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
    // Sent in the same frame, it starts with the next step.
    run("After", "print('after')");
    step(1.0f / 60.0f);
    EXPECT_TRUE(outputContains("[After] after"));
}

using HostileNesting = ScriptFixture;

// Each task or handler starts Luau's own nesting count afresh, so coroutines
// inside them could nest without limit until the native stack ran out.
TEST_F(HostileNesting, DeepTasksAndCoroutinesEndInAScriptError)
{
    const char* nests[] = {
        // 120 levels of task.spawn, each inside 190 nested coroutine.wrap.
        R"(
            local function level(n)
                if n == 0 then return end
                local function wrap(k)
                    if k == 0 then task.spawn(level, n - 1) return end
                    coroutine.wrap(wrap)(k - 1)
                end
                wrap(190)
            end
            level(120)
        )",
        // The same through coroutine.resume.
        R"(
            local function level(n)
                if n == 0 then return end
                local function nest(k)
                    if k == 0 then task.spawn(level, n - 1) return end
                    local ok, err = coroutine.resume(coroutine.create(nest), k - 1)
                    if not ok then error(err, 0) end
                end
                nest(190)
            end
            level(120)
        )",
        // An event handler that sets its own value from deep inside coroutines.
        R"(
            local v = Instance.new('IntValue')
            v.Changed:Connect(function(n)
                local function wrap(k)
                    if k == 0 then v.Value = n + 1 return end
                    coroutine.wrap(wrap)(k - 1)
                end
                wrap(190)
            end)
            v.Value = 1
        )",
        // Metamethods between the levels.
        R"(
            local deep = setmetatable({}, {__index = function(t, n)
                local function wrap(k)
                    if k == 0 then task.spawn(function() local _ = t[n + 1] end) return end
                    coroutine.wrap(wrap)(k - 1)
                end
                wrap(190)
            end})
            local _ = deep[1]
        )",
    };
    for (const char* source : nests) {
        output.clear();
        rebuild(recordingCallbacks());
        run("Test", std::string(source) + "\nprint('unwound')");
        stepUntilServerQueueEmpty();
        EXPECT_GE(outputCount("threads nested too deeply for the native stack"), 1) << source << "\n"
                                                                                    << allOutput().substr(0, 2000);
        EXPECT_TRUE(outputContains("[Test] unwound")) << source;
        EXPECT_EQ(runtime->core().resumeDepth, 0);
        EXPECT_EQ(runtime->core().threadsInUse(), 0u);
        run("After", "print('after')");
        stepUntilServerQueueEmpty();
        EXPECT_TRUE(outputContains("[After] after")) << source;
    }
}

// Methods called with dot syntax on a receiver of another kind or class.
// Ids of different kinds overlap (part 1, object 1 and connection 1 here),
// so a method that took any receiver would act on whatever shares its id.
class HostileReceivers : public ScriptFixture {
protected:
    HostileReceivers()
    {
        addPart("A");
        addPart("B");
    }

    // A fresh runtime whose remotes' messages are recorded by name.
    void rebuildRecordingSends()
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.fireRemote = [this](const std::string& name, const std::string&, int) { sent.push_back(name); };
        callbacks.invokeServer = [this](const std::string& name, unsigned, const std::string&) {
            sent.push_back(name);
        };
        rebuild(callbacks);
    }

    size_t connectionCount() const
    {
        size_t count = 0;
        for (const auto& [key, list] : runtime->core().connections)
            count += list.size();
        return count;
    }

    std::vector<std::string> sent;
};

TEST_F(HostileReceivers, AReceiverOfTheWrongKindRaisesAndChangesNothing)
{
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"conn.Disconnect(b)", "invalid argument #1 to 'Disconnect' (ZORVScriptConnection expected, got Instance)"},
        {"conn.Disconnect(heartbeat)",
         "invalid argument #1 to 'Disconnect' (ZORVScriptConnection expected, got Instance)"},
        {"heartbeat.Connect(a, print)", "invalid argument #1 to 'Connect' (ZORVScriptSignal expected, got Instance)"},
        {"heartbeat.Connect(conn, print)",
         "invalid argument #1 to 'Connect' (ZORVScriptSignal expected, got Instance)"},
        {"heartbeat.Connect(Enum.KeyCode.A, print)",
         "invalid argument #1 to 'Connect' (ZORVScriptSignal expected, got Instance)"},
        {"remote.FireServer(folder, 1)",
         "invalid argument #1 to 'FireServer' (RemoteEvent or RemoteFunction expected, got Instance)"},
        {"remote.FireServer(b, 1)",
         "invalid argument #1 to 'FireServer' (RemoteEvent or RemoteFunction expected, got Instance)"},
        {"remote.InvokeServer(folder, 1)", "InvokeServer expects a RemoteEvent or RemoteFunction"},
        {"remote.InvokeServer(conn)", "InvokeServer expects a RemoteEvent or RemoteFunction"},
        {"tween.Play(a)", "invalid argument #1 to 'Play' (Tween expected, got Instance)"},
        {"tween.Cancel(conn)", "invalid argument #1 to 'Cancel' (Tween expected, got Instance)"},
    };
    for (const Case& c : cases) {
        sent.clear();
        output.clear();
        rebuildRecordingSends();
        EXPECT_EQ(printed(std::string(R"(
            local a, b = workspace.A, workspace.B
            local heartbeat = game:GetService("RunService").Heartbeat
            local conn = heartbeat:Connect(function() end)
            local folder = Instance.new("Folder")
            local remote = Instance.new("RemoteEvent")
            local tween = game:GetService("TweenService"):Create(a, TweenInfo.new(1), {Transparency = 1})
            local ok, err = pcall(function() )") + c.call + R"( end)
            print(ok, (tostring(err):gsub("^[^:]*:%d+: ", "")), conn.Connected)
        )"),
                  (std::vector<std::string> {std::string("false\t") + c.error + "\ttrue"}))
            << c.call;
        EXPECT_TRUE(sent.empty()) << c.call << " sent under " << sent[0];
        EXPECT_EQ(connectionCount(), 1u) << c.call;
    }
}

using HostileOsTime = ScriptFixture;

// The os library does its date arithmetic in int and time_t: dates and times
// beyond what those hold raise a script error before reaching it (under
// UBSan, any overflow inside it would end the run). What it can hold still
// works, at the edges too.
TEST_F(HostileOsTime, HugeDatesAndTimesRaiseAndTheRestStillWork)
{
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"os.time{year = 2^40, month = 1, day = 1}", "false\tTest:1: field 'year' is out-of-bound"},
        {"os.time{year = -2^31, month = 1, day = 1}", "false\tTest:1: field 'year' is out-of-bound"},
        {"os.time{year = 5879611, month = 7, day = 12}", "false\tTest:1: field 'year' is out-of-bound"},
        {"os.time{year = '1e300', month = 1, day = 1}", "false\tTest:1: field 'year' is out-of-bound"},
        {"os.time{year = 2000, month = -2^31, day = 1}", "false\tTest:1: field 'month' is out-of-bound"},
        {"os.time{year = 2000, month = 1, day = 2^31 - 1}", "false\tTest:1: field 'day' is out-of-bound"},
        {"os.time{year = 2000, month = 1, day = 1, hour = 2^31}", "false\tTest:1: field 'hour' is out-of-bound"},
        {"os.time{year = 2000, month = 1, day = 1, min = -1/0}", "false\tTest:1: field 'min' is out-of-bound"},
        {"os.time{year = 2000, month = 1, day = 1, sec = 0/0}", "false\tTest:1: field 'sec' is out-of-bound"},
        {"os.date('*t', 2^63)", "false\tTest:1: invalid argument #2 to 'date' (time out-of-bounds)"},
        {"os.date('!*t', 6.777e16)", "false\tTest:1: invalid argument #2 to 'date' (time out-of-bounds)"},
        {"os.date('!%c', -1/0)", "false\tTest:1: invalid argument #2 to 'date' (time out-of-bounds)"},
        {"os.date('!%Y', '1e30')", "false\tTest:1: invalid argument #2 to 'date' (time out-of-bounds)"},
        {"os.date('!%Y', 0/0)", "false\tTest:1: invalid argument #2 to 'date' (time out-of-bounds)"},
        {"os.difftime(2^70)", "false\tTest:1: invalid argument #1 to 'difftime' (time out-of-bounds)"},
        {"os.difftime(0, -1/0)", "false\tTest:1: invalid argument #2 to 'difftime' (time out-of-bounds)"},
        // The library's own checks still come first where they apply.
        {"os.time{month = 1, day = 1}", "false\tTest:1: field 'year' missing in date table"},
        {"os.time(5)", "false\tTest:1: invalid argument #1 to 'time' (table expected, got number)"},
        {"os.date('%Q', 0)", "false\tTest:1: invalid argument #1 to 'date' (invalid conversion specifier)"},
        // Within the edges.
        {"os.time{year = 2000, month = 1, day = 1, hour = 0}", "true\t946684800"},
        {"os.time{year = 1e6, month = 12, day = 31, hour = 0}", "true\t31494816316800"},
        {"os.time{year = 1e6, month = 1.2e7, day = 3.66e8, hour = 2^31 - 1, min = -2^31, sec = 2^31 - 1}",
         "true\t102278373609967"},
        {"os.time{year = -1e6, month = -1.2e7, day = -3.66e8}", "true\tnil"},
        {"os.date('!%Y-%m-%d %H:%M:%S', 0)", "true\t1970-01-01 00:00:00"},
        {"os.date('!*t', 2^53).year", "true\t285428751"},
        {"os.date('!*t', -2^53).year", "true\t-285424812"},
        {"os.difftime(2^53, -2^53)", "true\t18014398509481984"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(std::string("print(pcall(function() return ") + c.call + " end))"),
                  std::vector<std::string> {c.result})
            << c.call;
}

class HostileGui : public ScriptFixture {
protected:
    HostileGui() { runtime->playerAdded(1, "Me", 1); }

    int objectNamed(const std::string& name) const
    {
        for (size_t i = 0; i < runtime->core().objects.size(); ++i)
            if (runtime->core().objects[i].name == name)
                return int(i);
        return -1;
    }
};

TEST_F(HostileGui, AbsurdGeometryIsStoredAsGiven)
{
    EXPECT_EQ(printed(std::string(hostileGuiBuilder()) + R"(
        plain.Size = UDim2.new(0/0, math.huge, -math.huge, 2^40)
        print(plain.Size.X.Scale ~= plain.Size.X.Scale, plain.Size.X.Offset, plain.Size.Y.Scale, plain.Size.Y.Offset)
        cells.CellSize = UDim2.new(0, 0/0, 0, 0/0)
        layout.Padding = UDim.new(0/0, -math.huge)
        print(cells.CellSize.X.Offset ~= cells.CellSize.X.Offset, layout.Padding.Offset)
    )"),
              (std::vector<std::string> {"true\tinf\t-inf\t1099511627776", "true\t-inf"}));
}

// Whatever a script sets, every rectangle that layout gives is finite and
// within reach of the drawing; objects the value doesn't touch keep theirs.
TEST_F(HostileGui, EveryRectangleLaidOutIsFiniteAndInReach)
{
    const glm::vec2 screen(1280.0f, 720.0f);
    for (const HostileGuiScript& script : hostileGuiScripts()) {
        output.clear();
        rebuild(recordingCallbacks());
        runtime->playerAdded(1, "Me", 1);
        run("Gui", script.source);
        stepUntilServerQueueEmpty();
        ASSERT_FALSE(outputContains("Script error")) << script.source << "\n" << allOutput();
        for (int i = 0; i < int(runtime->core().objects.size()); ++i) {
            glm::vec2 min;
            glm::vec2 max;
            if (!runtime->guiRect(i, screen, min, max))
                continue;
            for (float coordinate : {min.x, min.y, max.x, max.y})
                ASSERT_TRUE(std::fabs(coordinate) <= 1.0e6f)
                    << runtime->core().objects[i].className << " at " << coordinate << " after\n" << script.source;
        }
        glm::vec2 min;
        glm::vec2 max;
        EXPECT_TRUE(runtime->guiRect(objectNamed(script.untouched), screen, min, max)) << script.source;
        for (glm::vec2 point : {glm::vec2(0.0f), glm::vec2(250.0f, 60.0f), glm::vec2(650.0f, 50.0f)})
            runtime->guiClick(point, screen);
    }
}

class HostileLoad : public LoadFixture {};

// Five handlers that each stay busy for 0.9 s: the client still gets a frame
// every 0.9 s, and each handler runs once for each Heartbeat, in order.
TEST_F(HostileLoad, BusyHandlersSlowTheGameNotTheFrames)
{
    run("Busy", R"(
        for i = 1, 5 do
            game:GetService('RunService').Heartbeat:Connect(function(dt) busy(0.9) record(i, dt) end)
        end
    )");
    for (int i = 0; i < 10; ++i)
        EXPECT_LE(timedStep(0.1f), 0.9 + 1e-9) << "step " << i;
    ASSERT_EQ(recordedIds(), (std::vector<int> {1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    // The first Heartbeat covers the first step; the second the four steps
    // its handlers waited for, so no game time is lost.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(float(records[i].second), 0.1f);
        EXPECT_FLOAT_EQ(float(records[i + 5].second), 0.4f);
    }
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
}

// Due threads and handlers beyond a step's budget move to the next step in
// their order: none is dropped and none runs twice.
TEST_F(HostileLoad, WhatTheBudgetLeavesRunsNextStepInOrder)
{
    run("Busy", R"(
        for i = 1, 8 do
            task.spawn(function()
                wait()
                busy(0.1)
                record(i)
                wait()
                record(100 + i)
            end)
        end
        game:GetService('RunService').Heartbeat:Connect(function() busy(0.1) record(0) end)
    )");
    std::vector<double> durations;
    for (int i = 0; i < 8; ++i)
        durations.push_back(timedStep(1.0f / 60.0f));
    // Three threads fit in a quarter second: 1-3, then 4-6, then 7, 8 and
    // the Heartbeat left over from the first step, after which the third
    // step's own work wakes the first six second waits and leaves its
    // Heartbeat to the fourth step, and so on.
    EXPECT_EQ(recordedIds(), (std::vector<int> {1,   2,   3,   4,   5,   6, 7,   8,   0,   101, 102, 103,
                                                104, 105, 106, 0,   107, 108, 0, 0, 0, 0, 0}));
    for (double duration : durations)
        EXPECT_LE(duration, 0.3 + 1e-9);
    EXPECT_TRUE(runtime->core().wakingNow.empty());
    EXPECT_TRUE(runtime->core().threadWaits.empty());
}

// What a step's budget leaves of a fire waits as the place the fire stands,
// not as a thread per handler: at the heap cap there would be none to give.
TEST_F(HostileLoad, HandlersLeftForTheNextStepHoldNoThread)
{
    run("Busy", R"(
        local beat = game:GetService('RunService').Heartbeat
        beat:Connect(function() busy(0.3) end)
        for i = 1, 1000 do beat:Connect(function() record(i) end) end
    )");
    timedStep(0.1f);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
    EXPECT_EQ(runtime->core().wakingNow.size(), 1u);
    timedStep(0.1f);
    ASSERT_EQ(records.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(records[i].first, i + 1);
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
}

// The rest of a fire may outlive what it fires for: a tween no script holds
// is freed with its handlers before the next step, which then starts none of
// them; and a runtime that goes with a fire's rest still waiting leaves
// nothing charged.
TEST_F(HostileLoad, TheRestOfAFireOutlivedByItsSignalOrRuntimeIsDropped)
{
    run("Tween", R"(
        local TS = game:GetService("TweenService")
        local tween = TS:Create(Instance.new("IntValue"), TweenInfo.new(0.05), {Value = 1})
        tween.Completed:Connect(function() busy(0.3) end)
        for i = 1, 100 do tween.Completed:Connect(function() record(i) end) end
        tween:Play()
        game:GetService("RunService").Heartbeat:Connect(function() busy(0.3) end)
        for i = 101, 200 do game:GetService("RunService").Heartbeat:Connect(function() record(i) end) end
    )");
    // The tween's handlers and Heartbeat's wait for the next step.
    timedStep(0.1f);
    EXPECT_TRUE(records.empty());
    ASSERT_EQ(runtime->core().deferredFires.size(), 2u);
    lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0);
    runtime->core().releaseUnreachableRecords();
    ASSERT_TRUE(runtime->core().tweens.empty());
    // The tween's rest starts nothing; the first of Heartbeat's uses the
    // step's time, the rest run in the next, whose own Heartbeat leaves its
    // rest waiting.
    timedStep(0.1f);
    EXPECT_TRUE(records.empty());
    timedStep(0.1f);
    ASSERT_EQ(records.size(), 100u);
    EXPECT_EQ(records.front().first, 101);
    ASSERT_EQ(runtime->core().deferredFires.size(), 1u);
    rebuild(recordingCallbacks());
    EXPECT_EQ(scriptState.clientScriptHostBytes, 0u);
}

// A thread that leftovers hold can still be closed by its script before it
// runs; it is then skipped, not resumed stale.
TEST_F(HostileLoad, ALeftoverThreadClosedMeanwhileIsSkipped)
{
    run("Busy", R"(
        local victim
        task.defer(function() busy(1) end)
        task.defer(function() coroutine.close(victim) record(1) end)
        task.spawn(function() victim = coroutine.running() wait() record(2) end)
    )");
    timedStep(0.1f);
    EXPECT_TRUE(records.empty());
    timedStep(0.1f);
    timedStep(0.1f);
    EXPECT_EQ(recordedIds(), (std::vector<int> {1}));
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
    EXPECT_TRUE(runtime->core().wakingNow.empty());
}

// Slow host calls don't get a runaway past its limit: each call starts and
// ends with a check, pcall around them swallows nothing, and a handler that
// begins with one is timed from before it.
TEST_F(HostileLoad, SlowHostCallsAreTimedToo)
{
    struct Case {
        const char* source;
        double stoppedBy;
    };
    const Case cases[] = {
        {"while true do busy(0.3) end", 1.2},
        {"while true do pcall(busy, 0.3) end", 1.2},
        {"while true do pcall(function() busy(0.3) end) end", 1.2},
        {"local v = Instance.new('IntValue') v.Changed:Connect(function() busy(1.5) end) v.Value = 1", 1.5},
    };
    for (const Case& c : cases) {
        // Each in a frame of its own.
        step(1.0f / 60.0f);
        now = 0.0;
        output.clear();
        run("Test", c.source);
        EXPECT_EQ(outputCount("Script error in Test: " + kRunawayText), 1) << c.source << "\n" << allOutput();
        EXPECT_LE(now, c.stoppedBy + 1e-9) << c.source;
        EXPECT_EQ(runtime->core().resumeDepth, 0);
        EXPECT_EQ(runtime->core().overBudgetDepth, 0);
    }
}

// Floods that take the heap to its cap, after which every event fire finds
// handlers the heap can't start. Each step must still end within the
// run-time limit's bound, with at most one full collection, and say once
// how many handlers it couldn't start; once the flood gives its memory back,
// a script sent then runs. The flood itself runs on a stopped clock, the
// steps on one that moves a microsecond per reading.
class HostileCapFloods : public HostileLoad {
protected:
    struct StepCosts {
        double gameSeconds = 0.0;
        double longestStep = 0.0;
        uint64_t mostCollections = 0;
    };

    // Steps of 1/30 s until the game time reaches `seconds`.
    StepCosts stepFor(double seconds)
    {
        StepCosts costs;
        perReading = 1e-6;
        for (; costs.gameSeconds < seconds; costs.gameSeconds += 1.0 / 30.0) {
            const uint64_t collections = runtime->core().fullCollections;
            costs.longestStep = std::max(costs.longestStep, timedStep(1.0f / 30.0f));
            costs.mostCollections = std::max(costs.mostCollections, runtime->core().fullCollections - collections);
        }
        perReading = 0.0;
        return costs;
    }

    void expectBoundedSteps(const StepCosts& costs)
    {
        EXPECT_LE(costs.longestStep, kOutermostResumeLimitSeconds);
        EXPECT_LE(costs.mostCollections, 1u);
        // What the heap refused is counted, a line a second for each kind
        // of work (handlers, tweens), never one per handler or tween.
        EXPECT_LE(outputCount("Script error while"), 2 * (int(costs.gameSeconds) + 1)) << allOutput().substr(0, 2000);
    }

    // The heap filled; it ends with record(100) once a thread too is refused.
    static std::string fillEveryKind()
    {
        return kFillTheScriptHeap +
               "record(pcall(keep, function() return coroutine.create(print) end) and 0 or 100)\n";
    }

    // `setup`, then the heap filled and kept full: what a collection frees
    // is taken again at each step, before the server's work runs, until a
    // second of game time has passed and all of it is let go.
    static std::string keptAtTheCapForASecond(const std::string& setup)
    {
        return setup + R"(
            local giveBack = false
            task.delay(1, function() giveBack = true end)
        )" + fillEveryKind() + R"(
            while not giveBack do
                task.wait()
                fillAll()
            end
            places = nil
        )";
    }

    void expectALaterScriptRuns()
    {
        output.clear();
        run("Later", "print('later runs')");
        EXPECT_EQ(takeLines(), std::vector<std::string> {"later runs"});
    }
};

TEST_F(HostileCapFloods, HeartbeatHandlersToTheCap)
{
    run("Flood", R"(
        local beat = game:GetService("RunService").Heartbeat
        local handlers = {}
        local ballast = string.rep("x", 4e6)
        -- Takes the Disconnect method once first, so that giving the
        -- memory back needs none.
        beat:Connect(print):Disconnect()
        task.delay(2, function()
            ballast = nil
            for _, handler in handlers do handler:Disconnect() end
            handlers = nil
        end)
        -- Each handler keeps its thread until the next step, so most of
        -- them can't start for want of one.
        pcall(function()
            while true do
                handlers[#handlers + 1] = beat:Connect(function() wait() end)
            end
        end)
    )");
    ASSERT_GE(runtime->core().connections.at({SignalId::Heartbeat, 0}).size(), 100000u);
    const StepCosts flood = stepFor(2.5);
    expectBoundedSteps(flood);
    EXPECT_GE(outputCount("Script error while starting an event handler: not enough memory ("), 1)
        << allOutput().substr(0, 2000);
    EXPECT_FALSE(runtime->core().hasConnections(SignalId::Heartbeat, 0));
    stepFor(0.2);
    expectALaterScriptRuns();
}

TEST_F(HostileCapFloods, TweenCompletedHandlersToTheCap)
{
    run("Flood", R"(
        local TS = game:GetService("TweenService")
        local target = Instance.new("IntValue")
        local done = 0
        pcall(function()
            while true do
                local tween = TS:Create(target, TweenInfo.new(0.5), {Value = 100})
                tween.Completed:Connect(function() wait() done += 1 end)
                tween:Play()
            end
        end)
    )");
    ASSERT_GE(runtime->core().tweens.size(), 10000u);
    const StepCosts flood = stepFor(1.5);
    expectBoundedSteps(flood);
    EXPECT_LE(runtime->core().tweens.size(), 1u);
    stepFor(0.2);
    expectALaterScriptRuns();
}

// Connections made until the heap refuses more, the rest of the heap filled
// too, then each one disconnected: every Disconnect works at the cap, the
// memory goes back, and a later script runs.
TEST_F(HostileCapFloods, ConnectionsToTheCapAllDisconnect)
{
    run("Flood", R"(
        local beat = game:GetService("RunService").Heartbeat
        -- Room for every connection from the start: one that a full table
        -- couldn't take would be lost to the script.
        local handlers, count, chain = table.create(400000, false), 0, nil
        local function connectMore()
            while true do
                local handler = beat:Connect(function() end)
                count += 1
                handlers[count] = handler
            end
        end
        local function fill(size)
            while true do chain = {table.create(size, 0), chain} end
        end
        local function disconnect(handler) handler:Disconnect() end
        pcall(connectMore)
        for _, size in {65536, 4096, 256, 16, 1, 0} do pcall(fill, size) end
        local refused = 0
        for i = 1, count do
            if not pcall(disconnect, handlers[i]) then refused += 1 end
        end
        record(count)
        record(refused)
        handlers, chain = nil, nil
    )");
    ASSERT_EQ(records.size(), 2u) << allOutput();
    EXPECT_GE(records[0].first, 10000);
    EXPECT_EQ(records[1].first, 0);
    EXPECT_FALSE(runtime->core().hasConnections(SignalId::Heartbeat, 0));
    EXPECT_LT(scriptState.clientScriptHostBytes, 1024u * 1024u);
    stepFor(0.2);
    expectALaterScriptRuns();
}

// Each call that gives memory back, made with the heap full to within a
// small table: it works, and reading it makes nothing new.
TEST_F(HostileCapFloods, WhatGivesMemoryBackWorksAtTheCap)
{
    struct Case {
        const char* make;     // makes `item`
        const char* giveBack; // lets it go
    };
    const Case cases[] = {
        {"local item = game:GetService('RunService').Heartbeat:Connect(print)", "item:Disconnect()"},
        {"local item = game:GetService('RunService').Heartbeat:Connect(print)", "item:disconnect()"},
        {"local item = Instance.new('Folder') item.Parent = workspace", "item:Destroy()"},
        {"local item = Instance.new('Part') item.Parent = workspace", "item:Destroy()"},
        {"local item = Instance.new('Folder') item.Parent = workspace", "item.Parent = nil"},
        {"local item = game:GetService('TweenService'):Create(Instance.new('IntValue'), TweenInfo.new(5), "
         "{Value = 1}) item:Play()",
         "item:Cancel()"},
        {"local item = game:GetService('TweenService'):Create(Instance.new('IntValue'), TweenInfo.new(5), "
         "{Value = 1}) item:Play()",
         "item:Pause()"},
        {"local item = Instance.new('Sound') item.Parent = workspace item:Play()", "item:Stop()"},
        {"local item = coroutine.create(function() coroutine.yield() end) coroutine.resume(item)",
         "coroutine.close(item)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.giveBack);
        rebuildLoaded();
        const size_t methodsMade = runtime->core().methodRefs.size();
        run("Flood", std::string(c.make) + "\nlocal function giveBack() " + c.giveBack + R"( end
            local chain
            local function fill(size)
                while true do chain = {table.create(size, 0), chain} end
            end
            for _, size in {65536, 4096, 256, 16, 1, 0} do pcall(fill, size) end
            local filled = not pcall(fill, 0)
            local given = pcall(giveBack)
            chain = nil
            record(filled and 1 or 0)
            record(given and 1 or 0)
        )");
        EXPECT_EQ(recordedIds(), (std::vector<int> {1, 1})) << allOutput();
        EXPECT_EQ(runtime->core().methodRefs.size(), methodsMade);
    }
}

// Debris is how a script has the client drop what it made later, the heap
// at its cap or not: items added at the cap are destroyed in their time.
TEST_F(HostileCapFloods, DebrisTakesItemsAddedAtTheCap)
{
    run("Flood", R"(
        local debris = game:GetService('Debris')
        local items = {}
        for i = 1, 20 do
            local item = Instance.new('Folder') item.Name = 'Item' .. i item.Parent = workspace
            items[i] = item
        end
        local chain
        local function fill(size)
            while true do chain = {table.create(size, 0), chain} end
        end
        for _, size in {65536, 4096, 256, 16, 1, 0} do pcall(fill, size) end
        local filled = not pcall(fill, 0)
        local added = 0
        for i, item in items do
            if pcall(debris.AddItem, debris, item, 0.5) then added += 1 end
        end
        chain = nil
        record(filled and 1 or 0)
        record(added)
    )");
    ASSERT_EQ(recordedIds(), (std::vector<int> {1, 20})) << allOutput();
    step(0.25f, 4);
    run("Check", "local left = 0 for i = 1, 20 do if workspace:FindFirstChild('Item' .. i) then left += 1 end end "
                 "record(left)");
    EXPECT_EQ(recordedIds(), (std::vector<int> {1, 20, 0})) << allOutput();
}

// Tweens playing while the heap is at its cap: writes that run no script
// code need no thread and allocate nothing (the blend goes into a value the
// runtime keeps), so every kind of value moves to its goal and each tween
// completes. (Its Completed handlers start as any handler does: at the cap,
// where even their argument can't be made, they are refused and counted.)
TEST_F(HostileCapFloods, PlainTweenWritesMoveAtTheCap)
{
    run("Game", std::string(R"(
        local TS = game:GetService("TweenService")
        local linear = TweenInfo.new(0.5, Enum.EasingStyle.Linear)
        local part = Instance.new("Part")
        part.Parent = workspace
        local value = Instance.new("NumberValue")
        value.Parent = workspace
        local frame = Instance.new("Frame")
        frame.Parent = workspace
        local tweens = {
            TS:Create(part, linear, {Transparency = 1, Size = Vector3.new(2, 3, 4), CFrame = CFrame.new(1, 2, 3),
                                     Color = Color3.new(1, 0, 0)}),
            TS:Create(value, linear, {Value = 10}),
            TS:Create(frame, linear, {Size = UDim2.new(1, 0, 1, 0), AnchorPoint = Vector2.new(1, 1),
                                      Name = "Moved"}),
        }
        for i, tween in tweens do
            tween.Completed:Connect(function() record(i) end)
            tween:Play()
        end
    )") + fillEveryKind() + R"(
        while true do
            task.wait()
            fillAll()
        end
    )");
    ASSERT_EQ(recordedIds(), (std::vector<int> {100})) << allOutput();
    step(0.1f, 7);
    EXPECT_FALSE(outputContains("Tween stopped")) << allOutput();
    EXPECT_FALSE(outputContains("moving a tween")) << allOutput();
    EXPECT_TRUE(runtime->core().playingTweens.empty());
    const Part& part = parts.back();
    EXPECT_FLOAT_EQ(part.transparency, 1.0f);
    EXPECT_EQ(part.position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(part.size, glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(part.color, glm::vec3(1.0f, 0.0f, 0.0f));
    const std::deque<InstanceRecord>& objects = runtime->core().objects;
    auto named = [&](const char* className) {
        return *std::find_if(objects.begin(), objects.end(),
                             [&](const InstanceRecord& record) { return record.className == className; });
    };
    EXPECT_EQ(named("NumberValue").numberValue, 10.0);
    EXPECT_EQ(named("Frame").name, "Moved");
    EXPECT_FLOAT_EQ(named("Frame").size.xScale, 1.0f);
    EXPECT_FLOAT_EQ(named("Frame").anchorPoint.y, 1.0f);
}

// Every method a script reads, a datatype's included, is the closure made
// when the runtime started: read for the first time at the heap's cap it
// makes nothing and works, and the methods that compute without a new
// value (Dot, GetComponents, ToEulerAnglesXYZ) give their results there.
TEST_F(HostileCapFloods, EveryMethodReadsAtTheCap)
{
    std::string reads;
    const std::pair<const char*, std::span<const DatatypeMember>> types[] = {
        {"Vector3.one", vector3Members()}, {"Vector2.one", vector2Members()}, {"Color3.new()", color3Members()},
        {"UDim.new()", udimMembers()},     {"UDim2.new()", udim2Members()},   {"CFrame.identity", cframeMembers()},
    };
    std::string values;
    for (size_t t = 0; t < std::size(types); ++t) {
        values += "local value" + std::to_string(t) + " = " + types[t].first + "\n";
        for (const DatatypeMember& member : types[t].second)
            if (member.method)
                reads += "local _ = value" + std::to_string(t) + "." + member.name + "\n";
    }
    run("Game", values + R"(
        local store = game:GetService("DataStoreService"):GetDataStore("S")
        local remote = Instance.new("RemoteFunction")
        local one = Vector3.one
    )" + fillEveryKind() + "local ok = pcall(function()\n" + reads + R"(
            local _ = workspace.WaitForChild, store.GetAsync, store.UpdateAsync, remote.InvokeServer
            record(one:Dot(Vector3.zAxis) == 1 and 1 or 0)
            local x, y, z, r00 = CFrame.identity:GetComponents()
            record(r00)
            record(select("#", CFrame.identity:ToEulerAnglesXYZ()))
        end)
        record(ok and 4 or 0)
    )");
    EXPECT_EQ(recordedIds(), (std::vector<int> {100, 1, 1, 3, 4})) << allOutput();
}

// Debris given lifetimes that aren't plain numbers, the same item many
// times, items destroyed or moved meanwhile: each goes at most once, in its
// time or a frame's, none that never comes due is destroyed, and a runtime
// that ends with items waiting leaves nothing charged.
TEST_F(HostileLoad, DebrisTakesOddLifetimesAndRepeatedItems)
{
    run("Items", R"(
        local debris = game:GetService('Debris')
        local function item(name)
            local folder = Instance.new('Folder') folder.Name = name folder.Parent = workspace
            return folder
        end
        debris:AddItem(item('Nan'), 0 / 0)
        debris:AddItem(item('Negative'), -1)
        debris:AddItem(item('MinusInf'), -math.huge)
        debris:AddItem(item('Inf'), math.huge)
        debris:AddItem(item('Huge'), 1e308)
        local many = item('Many')
        for i = 1, 20000 do debris:AddItem(many, 0.5) end
        local gone = item('Gone')
        debris:AddItem(gone, 0.5)
        gone:Destroy()
        local moved = item('Moved')
        debris:AddItem(moved, 0.5)
        moved.Parent = nil
        local part = Instance.new('Part') part.Name = 'Brick2' part.Parent = workspace
        debris:AddItem(part, 0.5)
        debris:AddItem(workspace, 0.1)
        debris:AddItem(game:GetService('Players'), 0.1)
    )");
    auto present = [this] {
        records.clear();
        run("Check", R"(
            for i, name in {'Nan', 'Negative', 'MinusInf', 'Inf', 'Huge', 'Many', 'Brick2'} do
                if workspace:FindFirstChild(name) then record(i) end
            end
        )");
        return recordedIds();
    };
    EXPECT_EQ(present(), (std::vector<int> {1, 2, 3, 4, 5, 6, 7})) << allOutput();
    step(1.0f / 60.0f);
    EXPECT_EQ(present(), (std::vector<int> {4, 5, 6, 7})) << allOutput();
    step(0.5f);
    EXPECT_EQ(present(), (std::vector<int> {4, 5})) << allOutput();
    EXPECT_EQ(runtime->core().debrisItems.size(), 2u);
    EXPECT_EQ(runtime->core().debrisEntries.size(), 2u);
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
    rebuild(recordingCallbacks());
    EXPECT_EQ(scriptState.clientScriptHostBytes, 0u);
}

// The server's events that find the heap at its cap, sent between steps
// and in them: each is dropped as refused work, counted a line a second,
// never reported as malformed, however many come. Once the memory is back
// the next event reaches its handler.
TEST_F(HostileCapFloods, EventsAtTheCapAreCountedAsRefusedNotMalformed)
{
    run("Flood", keptAtTheCapForASecond(R"(
        local ev = Instance.new('RemoteEvent') ev.Name = 'Ev'
        ev.Parent = game:GetService('ReplicatedStorage')
        ev.OnClientEvent:Connect(function(v) record(1) end)
    )"));
    ASSERT_EQ(recordedIds(), (std::vector<int> {100})) << allOutput();
    const std::string value = bytes({1, 4, 100, 0}) + std::string(100, 'v');
    for (int i = 0; i < 2000; ++i)
        runtime->remoteReceived("Ev", value, -1);
    // The frame's time used: these wait for the steps, behind the refill.
    *runtime->core().hostFireSeconds = kStepScriptBudgetSeconds;
    for (int i = 0; i < 2000; ++i)
        runtime->remoteReceived("Ev", value, -1);
    EXPECT_EQ(runtime->core().serverQueue.size(), 2000u);
    const StepCosts flood = stepFor(0.5);
    EXPECT_TRUE(runtime->core().serverQueue.empty());
    EXPECT_EQ(outputCount("malformed"), 0) << allOutput().substr(0, 2000);
    EXPECT_GE(outputCount("Script error while reading a remote event: not enough memory"), 1)
        << allOutput().substr(0, 2000);
    expectBoundedSteps(flood);
    EXPECT_EQ(records.size(), 1u);
    stepFor(1.0);
    EXPECT_TRUE(outputContains("Script error while reading a remote event: not enough memory (3999 events dropped)"))
        << allOutput().substr(0, 2000);
    runtime->remoteReceived("Ev", value, -1);
    stepUntilServerQueueEmpty();
    EXPECT_EQ(recordedIds(), (std::vector<int> {100, 1})) << allOutput().substr(0, 2000);
}

// A reply or a data store answer whose values the heap at its cap can't
// hold: the call fails in its script with the error a full heap gives, as
// an allocation of the script's own would, so a pcall around it still
// returns; the thread isn't dropped without a word.
TEST_F(HostileCapFloods, ARepliesValuesThatFindTheHeapFullFailTheCallWithTheHeapsError)
{
    const std::string value = bytes({1, 4, 30, 0}) + std::string(30, 'r');
    struct Path {
        const char* name;
        ScriptSide side;
        const char* call;
    };
    const Path paths[] = {
        {"a reply", ScriptSide::Client, "ask:InvokeServer()"},
        {"a data store answer", ScriptSide::Server, "store:GetAsync('k')"},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.dataStoreRequest = dataStoreAnswering({true, hexEncode(value)});
        rebuildLoaded(callbacks, path.side);
        run("Flood", keptAtTheCapForASecond(std::string(R"(
            local ask = Instance.new('RemoteFunction') ask.Name = 'Ask'
            ask.Parent = game:GetService('ReplicatedStorage')
            local store = game:GetService('DataStoreService'):GetDataStore('S')
            for i = 1, 5 do
                task.spawn(function()
                    local ok, err = pcall(function() return )") + path.call + R"( end)
                    record(i, ok and 1 or (err == 'not enough memory' and 2 or 3))
                end)
            end
        )"));
        ASSERT_EQ(recordedIds(), (std::vector<int> {100})) << allOutput();
        records.clear();
        // The frame's time used: the replies wait for the steps, behind the refill.
        *runtime->core().hostFireSeconds = kStepScriptBudgetSeconds;
        for (unsigned id : waitingInvokeIds())
            runtime->invokeReplyReceived(id, true, value);
        stepFor(0.5);
        ASSERT_EQ(records.size(), 5u) << allOutput().substr(0, 2000);
        for (const auto& [i, result] : records)
            EXPECT_EQ(result, 2.0) << "call " << i;
        EXPECT_TRUE(runtime->core().pendingInvokes.empty());
        EXPECT_TRUE(runtime->core().pendingDataRequests.empty());
    }
}

// Replies the server sends once the frame's time is used are held for the
// next step, those that find the heap at its cap without what they carry:
// a burst of them costs no full collection each.
TEST_F(HostileCapFloods, ABurstOfRepliesAtTheCapRunsNoCollectionEach)
{
    static std::string noValues;
    writeValues(runtime->core().luaState, 1, 0, &runtime->core(), noValues, true);
    run("Flood", R"(
        local ask = Instance.new('RemoteFunction') ask.Name = 'Ask'
        ask.Parent = game:GetService('ReplicatedStorage')
        for i = 1, 200 do task.spawn(function() ask:InvokeServer() end) end
        local chain
        for _, size in {65536, 4096, 256, 16, 1, 0} do
            pcall(function() while true do chain = {table.create(size, 0), chain} end end)
        end
        busy(0.3)
        task.wait(1e6)
        print(chain)
    )");
    std::vector<unsigned> ids = waitingInvokeIds();
    ASSERT_EQ(ids.size(), 200u);
    const uint64_t collections = runtime->core().fullCollections;
    for (unsigned id : ids)
        runtime->invokeReplyReceived(id, true, std::string(1000, 'x'));
    EXPECT_LE(runtime->core().fullCollections - collections, 2u);
    // Those held while there was room go in the next step.
    step(1.0f / 60.0f);
    EXPECT_TRUE(runtime->core().pendingInvokes.empty());
    EXPECT_TRUE(runtime->core().serverQueue.empty());
}

// Replies that come once the frame's time is used wait for the next step
// even with the heap at its cap: the server's queue holds them outside the
// heap. None runs script code in time the frame no longer has.
TEST_F(HostileCapFloods, RepliesAtTheCapWaitForTheNextStepToo)
{
    run("Flood", R"(
        local ask = Instance.new('RemoteFunction') ask.Name = 'Ask'
        ask.Parent = game:GetService('ReplicatedStorage')
        for i = 1, 20 do
            task.spawn(function()
                local ok, message = pcall(ask.InvokeServer, ask)
                busy(0.3)
                record(i, ok and 0 or 1)
            end)
        end
        local chain
        for _, size in {65536, 4096, 256, 16, 1, 0} do
            pcall(function() while true do chain = {table.create(size, 0), chain} end end)
        end
        -- The frame's time goes to this script.
        busy(0.3)
        task.wait(1e6)
        print(chain)
    )");
    std::vector<unsigned> ids = waitingInvokeIds();
    ASSERT_EQ(ids.size(), 20u);
    const double before = now;
    for (unsigned id : ids)
        runtime->invokeReplyReceived(id, false, "n");
    EXPECT_EQ(now, before);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(runtime->core().serverQueue.size(), ids.size());
    // One each step, each in its turn.
    for (int i = 0; i < 30 && records.size() < ids.size(); ++i)
        EXPECT_LE(timedStep(1.0f / 60.0f), 0.3 + 1e-9);
    ASSERT_EQ(records.size(), ids.size()) << allOutput().substr(0, 2000);
    for (const auto& [i, failed] : records)
        EXPECT_EQ(failed, 1.0) << i;
    EXPECT_TRUE(runtime->core().serverQueue.empty());
    EXPECT_TRUE(runtime->core().pendingInvokes.empty());
}

// The heap's one collection a step may be spent before a flood lets go of
// its memory in the same step; a script the server sends right after that
// step comes only once, and must still run.
TEST_F(HostileCapFloods, AScriptSentJustAfterTheMemoryIsGivenBackRuns)
{
    run("Flood", R"(
        local chain
        -- Fills the heap to within a small table of the cap, with nothing
        -- left over for a collection to free.
        task.delay(1, function()
            for _, size in {65536, 4096, 256, 16, 1, 0} do
                pcall(function()
                    while true do chain = {table.create(size, 0), chain} end
                end)
            end
        end)
        -- Later in the same step: takes what the first one's end gave
        -- back, then gives all of it back and waits, keeping its thread.
        task.delay(1, function()
            local crumbs
            pcall(function() while true do crumbs = {crumbs} end end)
            chain, crumbs = nil, nil
            wait()
        end)
    )");
    step(1.0f);
    ASSERT_GE(runtime->core().fullCollections, 1u);
    expectALaterScriptRuns();
}

// Asked to close, the client must get its next frame at once: a step stops
// starting scripts, and the one running is ended.
TEST_F(HostileLoad, ACloseRequestEndsTheStepAtOnce)
{
    installGlobal("askToClose", [](lua_State*) {
        requestClose();
        return 0;
    });
    run("Busy", R"(
        for i = 1, 3 do
            game:GetService('RunService').Heartbeat:Connect(function()
                record(i)
                askToClose()
                while true do busy(0.01) end
            end)
        end
    )");
    const double took = timedStep(0.1f);
    clearCloseRequest();
    EXPECT_EQ(recordedIds(), std::vector<int> {1});
    EXPECT_LE(took, 0.02 + 1e-9);
    EXPECT_EQ(outputCount("the client is closing"), 1) << allOutput();
}

// Events from outside a step (a server's message, input, a player joining)
// are timed like the step's own: twenty handlers of 0.9 s each hold the
// host's call for one of them, and the rest run in the steps that follow,
// one a step, in order, none twice. Several events in one frame share one
// step's time, and the fires they leave keep their order too.
TEST_F(HostileLoad, EventsFromOutsideAStepKeepToAStepsTime)
{
    struct Path {
        const char* name;
        const char* connect; // the event handlers connect to
        void (*happen)(ScriptRuntime& runtime, int round);
    };
    static std::string noValues;
    const Path paths[] = {
        {"a remote event", "game:GetService('ReplicatedStorage').Ping.OnClientEvent",
         [](ScriptRuntime& runtime, int) { runtime.remoteReceived("Ping", noValues, -1); }},
        {"input", "game:GetService('UserInputService').InputBegan",
         [](ScriptRuntime& runtime, int) { runtime.inputEvent(true, 1, 4, false); }},
        {"a player joining", "game:GetService('Players').PlayerAdded",
         [](ScriptRuntime& runtime, int round) { runtime.playerAdded(10 + round, "Guest", 10 + round); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        rebuildLoaded();
        // An event that carries no values.
        writeValues(runtime->core().luaState, 1, 0, &runtime->core(), noValues, true);
        run("Busy", std::string("local event = ") + path.connect + R"(
            local round = 0
            event:Connect(function() round += 1 end)
            for i = 1, 20 do
                event:Connect(function() busy(0.9) record(100 * round + i) end)
            end
        )");
        // One event: the first handler runs in the host's call, the rest one
        // a step.
        const double before = now;
        path.happen(*runtime, 1);
        EXPECT_LE(now - before, 0.9 + 1e-9);
        // Two more in the same frame wait behind it whole.
        path.happen(*runtime, 2);
        path.happen(*runtime, 3);
        EXPECT_LE(now - before, 0.9 + 1e-9);
        for (int i = 0; i < 70 && records.size() < 60; ++i)
            EXPECT_LE(timedStep(1.0f / 60.0f), 0.9 + 1e-9) << "step " << i;
        std::vector<int> expected;
        for (int round = 1; round <= 3; ++round)
            for (int i = 1; i <= 20; ++i)
                expected.push_back(100 * round + i);
        EXPECT_EQ(recordedIds(), expected);
        EXPECT_TRUE(runtime->core().deferredFires.empty());
        EXPECT_TRUE(runtime->core().serverQueue.empty());
    }
}

// The rest of what the host starts between two steps keeps to a step's time
// as events do: scripts the server sends, its replies to InvokeServer, the
// data store's answers, and events of twenty kinds, one each. Sent in one
// burst, twenty of them that each run 0.9 s hold the host's call or the
// step for one of them; the rest run in the steps that follow, in order,
// none twice.
TEST_F(HostileLoad, HostWorkOfManyKindsInOneBurstKeepsToAStepsTime)
{
    struct Path {
        const char* name;
        const char* setup; // makes twenty waiters that each run `work(i)`
        std::function<void()> burst; // sets all twenty going
        ScriptSide side = ScriptSide::Client;
    };
    static std::string noValues;
    const Path paths[] = {
        {"scripts sent", "",
         [this] {
             for (int i = 1; i <= 20; ++i)
                 run("Sent" + std::to_string(i), "busy(0.9) record(" + std::to_string(i) + ")");
         }},
        {"InvokeServer replies",
         "local ask = Instance.new('RemoteFunction') ask.Name = 'Ask' "
         "ask.Parent = game:GetService('ReplicatedStorage') "
         "for i = 1, 20 do task.spawn(function() ask:InvokeServer() work(i) end) end",
         [this] {
             std::vector<unsigned> ids = waitingInvokeIds();
             ASSERT_EQ(ids.size(), 20u);
             for (unsigned id : ids)
                 runtime->invokeReplyReceived(id, true, noValues);
         }},
        {"data store answers",
         "local store = game:GetService('DataStoreService'):GetDataStore('Scores') "
         "for i = 1, 20 do task.spawn(function() store:GetAsync('k') work(i) end) end",
         [this] { runtime->step(1.0f / 60.0f); }, ScriptSide::Server},
        {"events of twenty kinds",
         "for i = 1, 20 do local event = Instance.new('RemoteEvent') event.Name = 'Ping' .. i "
         "event.Parent = game:GetService('ReplicatedStorage') event.OnClientEvent:Connect(function() work(i) end) "
         "end",
         [this] {
             for (int i = 1; i <= 20; ++i)
                 runtime->remoteReceived("Ping" + std::to_string(i), noValues, -1);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.dataStoreRequest = dataStoreAnswering({true, ""});
        rebuild(callbacks, path.side);
        installLoadGlobals();
        records.clear();
        writeValues(runtime->core().luaState, 1, 0, &runtime->core(), noValues, true);
        run("Setup", std::string("local function work(i) busy(0.9) record(i) end ") + path.setup);
        ASSERT_TRUE(records.empty()) << allOutput();
        const double before = now;
        path.burst();
        EXPECT_LE(now - before, 0.9 + 1e-9) << allOutput();
        for (int i = 0; i < 70 && records.size() < 20; ++i)
            EXPECT_LE(timedStep(1.0f / 60.0f), 0.9 + 1e-9) << "step " << i;
        std::vector<int> expected;
        for (int i = 1; i <= 20; ++i)
            expected.push_back(i);
        EXPECT_EQ(recordedIds(), expected) << allOutput();
        step(1.0f / 60.0f, 3);
        EXPECT_EQ(records.size(), 20u);
        EXPECT_TRUE(runtime->core().wakingNow.empty());
        EXPECT_TRUE(runtime->core().serverQueue.empty());
    }
}

// A server's remote events that come once the frame's time is used wait
// for the next step with their values, counted at their size: a host that
// hands over events only while the queue has room (as the client's receive
// step does) makes it hold no more than its bound and one event, and takes
// nothing from the heap the game's scripts use. Nothing is refused or lost.
TEST_F(HostileLoad, RemoteEventsLeftForTheNextStepWaitCountedWithTheirValues)
{
    constexpr int kEvents = 8000;
    std::string payload;
    lua_State* L = runtime->core().luaState;
    // Three strings of the longest kind a payload carries.
    for (char c : {'a', 'b', 'c'})
        lua_pushstring(L, std::string(4000, c).c_str());
    ASSERT_TRUE(writeValues(L, lua_gettop(L) - 2, lua_gettop(L), &runtime->core(), payload, true));
    lua_pop(L, 3);
    run("Setup", R"(
        local ping = Instance.new('RemoteEvent') ping.Name = 'Ping'
        ping.Parent = game:GetService('ReplicatedStorage')
        ping.OnClientEvent:Connect(function(a, b, c) record(#a + #b + #c) end)
    )");
    run("Busy", "busy(0.3)");
    const uint64_t before = *runtime->core().heapBytes;
    int sent = 0;
    for (; sent < kEvents && !runtime->serverQueueFull(); ++sent)
        runtime->remoteReceived("Ping", payload, -1);
    EXPECT_TRUE(records.empty());
    const ServerQueue& queue = runtime->core().serverQueue;
    ASSERT_EQ(queue.size(), size_t(sent));
    EXPECT_GE(queue.bytes(), sent * payload.size());
    EXPECT_LT(queue.bytes(), kServerQueueLimitBytes + serverWorkBytes(ServerWork::remoteEvent("Ping", payload, -1)));
    EXPECT_LT(sent, kEvents);
    EXPECT_EQ(*runtime->core().heapBytes, before);
    EXPECT_FALSE(outputContains("not enough memory")) << allOutput().substr(0, 2000);
    // What waited runs, with its values, and leaves nothing counted.
    for (int i = 0; i < 100 && !queue.empty(); ++i)
        step(1.0f / 60.0f);
    ASSERT_EQ(records.size(), size_t(sent));
    for (const auto& [length, unused] : records)
        EXPECT_EQ(length, 12000);
    EXPECT_EQ(queue.bytes(), 0u);
}

// The host's time between two steps is the frame's, not a runtime's: a
// new world, which brings a new runtime, gives the server no new time in
// the same frame. Its scripts start with the new runtime's first step.
TEST_F(HostileLoad, ANewRuntimeGetsNoNewHostTimeBeforeItsFirstStep)
{
    run("Busy", "busy(0.9)");
    rebuildLoaded();
    const double before = now;
    run("Next", "busy(0.9) record(1)");
    run("After", "busy(0.9) record(2)");
    EXPECT_EQ(now, before);
    EXPECT_TRUE(records.empty());
    for (int i = 0; i < 4 && records.size() < 2; ++i)
        EXPECT_LE(timedStep(1.0f / 60.0f), 0.9 + 1e-9);
    EXPECT_EQ(recordedIds(), (std::vector<int> {1, 2})) << allOutput();
}

// Replies held for the next step reach only a thread still waiting, once
// each: a second reply for the same call, and one for a thread a script
// ended meanwhile, go nowhere, and every held byte is given back: the heap
// ends as it does when the same replies go through at once.
TEST_F(HostileLoad, RepliesHeldForTheNextStepReachOnlyAThreadStillWaitingOnce)
{
    static std::string noValues;
    uint64_t hostAfter[2] = {};
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "at once");
        rebuildLoaded();
        writeValues(runtime->core().luaState, 1, 0, &runtime->core(), noValues, true);
        run("Setup", R"(
            local storage = game:GetService('ReplicatedStorage')
            local ask = Instance.new('RemoteFunction') ask.Name = 'Ask' ask.Parent = storage
            local close = Instance.new('RemoteEvent') close.Name = 'Close' close.Parent = storage
            local held = {}
            for i = 1, 3 do
                task.spawn(function() held[i] = coroutine.running() ask:InvokeServer() record(i) end)
            end
            close.OnClientEvent:Connect(function() coroutine.close(held[2]) end)
        )");
        step(1.0f / 60.0f);
        std::vector<unsigned> ids = waitingInvokeIds();
        ASSERT_EQ(ids.size(), 3u);
        const uint64_t hostBefore = *runtime->core().hostBytes;

        // The frame's time goes to a busy script; what comes after it waits.
        if (held)
            run("Busy", "busy(0.3)");
        runtime->remoteReceived("Close", noValues, -1);
        for (unsigned id : ids)
            runtime->invokeReplyReceived(id, true, std::string(1000, 'x'));
        runtime->invokeReplyReceived(ids[0], true, noValues);
        if (held) {
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(runtime->core().serverQueue.size(), 5u);
            EXPECT_GT(runtime->core().serverQueue.bytes(), 3u * 1000);
            EXPECT_EQ(*runtime->core().hostBytes, hostBefore + kScriptRecordBytes);
        }

        step(1.0f / 60.0f, 3);
        EXPECT_EQ(recordedIds(), (std::vector<int> {1, 3})) << allOutput();
        EXPECT_TRUE(runtime->core().serverQueue.empty());
        EXPECT_TRUE(runtime->core().pendingInvokes.empty());
        EXPECT_TRUE(runtime->core().threadWaits.empty());
        // A reply after all that finds no call.
        runtime->invokeReplyReceived(ids[1], true, noValues);
        step(1.0f / 60.0f);
        EXPECT_EQ(records.size(), 2u);
        hostAfter[held] = *runtime->core().hostBytes;
    }
    // The busy script's record stays.
    EXPECT_EQ(hostAfter[true], hostAfter[false] + kScriptRecordBytes);
}

// PlayerRemoving's handlers that the host's time leaves for later steps
// still see the player leaving, as the first ones did: its name, and its
// place among the players until the last handler has started. One who
// joins again under the same id meanwhile is not taken away by the old
// departure.
TEST_F(HostileLoad, PlayerRemovingHandlersLeftForLaterStepsStillSeeThePlayer)
{
    for (bool rejoins : {false, true}) {
        SCOPED_TRACE(rejoins ? "rejoins" : "leaves");
        rebuildLoaded();
        runtime->playerAdded(7, "Leaver", 70);
        run("Watch", R"(
            local players = game:GetService('Players')
            for i = 1, 3 do
                players.PlayerRemoving:Connect(function(player)
                    busy(0.3)
                    record(i, (player.Name == 'Leaver' and 1 or 0) + (players:FindFirstChild('Leaver') and 10 or 0))
                end)
            end
        )");
        runtime->playerRemoving(7);
        ASSERT_EQ(records.size(), 1u);
        // To the host the player is gone: the same id listed again joins.
        EXPECT_FALSE(runtime->hasPlayer(7));
        EXPECT_TRUE(runtime->playerIds().empty());
        if (rejoins)
            runtime->playerAdded(7, "Leaver", 70);
        step(1.0f / 60.0f, 4);
        ASSERT_EQ(recordedIds(), (std::vector<int> {1, 2, 3})) << allOutput();
        for (const auto& [id, seen] : records)
            EXPECT_EQ(seen, 11.0) << "handler " << id;
        EXPECT_EQ(runtime->core().players.count(7), rejoins ? 1u : 0u);
    }
}

// The same player leaving and joining again many times in one frame, once
// the frame's time is used: every departure's and arrival's handlers run
// in order in later steps, the player is listed once at the end, and the
// departures' rests give back all they were charged.
TEST_F(HostileLoad, ThePlayerLeavingAndRejoiningManyTimesInAFrameEndsListedOnce)
{
    run("Watch", R"(
        local players = game:GetService('Players')
        players.PlayerRemoving:Connect(function(player) record(1, player.Character and 1 or 0) end)
        players.PlayerAdded:Connect(function(player) record(2) end)
    )");
    runtime->playerAdded(7, "Churn", 70);
    records.clear();
    const uint64_t hostBefore = *runtime->core().hostBytes;
    run("Busy", "busy(0.3)");
    constexpr int kRounds = 1000;
    for (int i = 0; i < kRounds; ++i) {
        runtime->playerRemoving(7);
        runtime->playerAdded(7, "Churn", 70);
    }
    runtime->playerRemoving(7);
    EXPECT_FALSE(runtime->hasPlayer(7));
    for (int i = 0; i < 10 && !runtime->core().serverQueue.empty(); ++i)
        step(1.0f / 60.0f);
    std::vector<int> expected;
    for (int i = 0; i < kRounds; ++i) {
        expected.push_back(1);
        expected.push_back(2);
    }
    expected.push_back(1);
    EXPECT_EQ(recordedIds(), expected);
    EXPECT_EQ(runtime->core().players.count(7), 0u);
    EXPECT_TRUE(runtime->core().serverQueue.empty());
    EXPECT_TRUE(runtime->core().deferredFires.empty());
    EXPECT_LE(*runtime->core().hostBytes, hostBefore + kScriptRecordBytes + 1024);
    runtime->playerAdded(7, "Churn", 70);
    EXPECT_TRUE(runtime->hasPlayer(7));
}

// Changes of one Value made by tweens after a busy thread took the step's
// time: each write runs on a thread of the tween's script, so its Changed
// handlers run inside it, never put off to a later step where the object
// would hold a later change: each handler gets the value its own change set.
TEST_F(HostileLoad, ChangedHandlersOfTweenWritesInABusyStepGetTheirOwnChangesValue)
{
    struct Case {
        const char* className;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"IntValue", "1", "2"},
        {"NumberValue", "0.5", "2.5"},
        {"StringValue", "'one'", "'two'"},
        {"BoolValue", "true", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        rebuildLoaded();
        run("Changes", std::string("local value = Instance.new('") + c.className + "')\n" +
                           "local first, second = " + c.first + ", " + c.second + R"(
            local TS = game:GetService('TweenService')
            local seen = {}
            value.Changed:Connect(function(v) seen[#seen + 1] = v end)
            value.Changed:Connect(function(v) seen[#seen + 1] = v end)
            task.defer(function() busy(0.3) end)
            TS:Create(value, TweenInfo.new(0.05), {Value = first}):Play()
            TS:Create(value, TweenInfo.new(0.05), {Value = second}):Play()
            task.delay(0.5, function()
                print(#seen, seen[1] == first, seen[2] == first, seen[3] == second, seen[4] == second)
            end)
        )");
        step(0.1f, 7);
        EXPECT_EQ(takeLines(), std::vector<std::string> {"4\ttrue\ttrue\ttrue\ttrue"}) << allOutput();
    }
}

// Metamethods that host code can reach by converting a script's value: a
// tween's write calls the setter from the step, and Text converts with
// tostring. The value below runs away in every one of them.
const char kRunawayValue[] = R"(
    local function forever() while true do end end
    local evil = setmetatable({}, {
        __tostring = forever, __index = forever, __newindex = forever, __eq = forever, __lt = forever,
        __le = forever, __len = forever, __concat = forever, __call = forever, __unm = forever,
        __add = forever, __iter = forever,
    })
    local label = Instance.new("TextLabel")
    local TS = game:GetService("TweenService")
)";

// Whatever a conversion the host makes runs, it runs on a thread of the
// script, under its limit: the step ends within the limit, the tween stops
// with the error, and the next step and script go on.
TEST_F(HostileLoad, RunawayMetamethodsTheHostReachesEndWithinTheLimit)
{
    const char* properties[] = {"Text",     "Name",   "Visible",  "Position", "Size", "AnchorPoint",
                                "ZIndex",   "Parent", "TextColor3", "BackgroundTransparency"};
    for (const char* property : properties) {
        SCOPED_TRACE(property);
        rebuild(recordingCallbacks());
        now = 0.0;
        perReading = 1e-4;
        run("Evil", std::string(kRunawayValue) + "TS:Create(label, TweenInfo.new(0), {" + property +
                        " = evil}):Play() print('made')");
        EXPECT_EQ(takeLines(), std::vector<std::string> {"made"}) << allOutput();
        EXPECT_LE(timedStep(0.1f), kRunTimeLimitSeconds + 0.01);
        EXPECT_LE(outputCount("Tween stopped: "), 1) << allOutput();
        EXPECT_LE(timedStep(0.1f), 0.01);
        EXPECT_EQ(runtime->core().resumeDepth, 0);
        EXPECT_EQ(runtime->core().overBudgetDepth, 0);
        output.clear();
        run("Later", "print('later runs')");
        EXPECT_EQ(takeLines(), std::vector<std::string> {"later runs"});
    }
    perReading = 0.0;
}

// The same value written by a script, by a handler of a fire and by a
// tween's step: each is ended by the limit as a script's own loop is, and a
// close request ends it at once.
TEST_F(HostileLoad, AConversionRunningAwayIsTimedAndClosedLikeTheScript)
{
    struct Case {
        const char* name;
        const char* write;
    };
    const Case cases[] = {
        {"a script's write", "label.Text = evil"},
        {"a handler's write", "game:GetService('RunService').Heartbeat:Connect(function() label.Text = evil end)"},
        {"a tween's write", "TS:Create(label, TweenInfo.new(0), {Text = evil}):Play()"},
    };
    for (const Case& c : cases) {
        for (bool closing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closing ? ", closing" : ""));
            rebuild(recordingCallbacks());
            installGlobal("askToClose", [](lua_State*) {
                requestClose();
                return 0;
            });
            output.clear();
            now = 0.0;
            perReading = 1e-4;
            const std::string tostringBody = closing ? "askToClose() while true do end" : "while true do end";
            const double before = now;
            run("Evil", std::string("local evil = setmetatable({}, {__tostring = function() ") + tostringBody +
                            " end}) local label = Instance.new('TextLabel') "
                            "local TS = game:GetService('TweenService') " + c.write);
            const double took = (now - before) + timedStep(0.1f);
            clearCloseRequest();
            EXPECT_LE(took, closing ? 0.01 : kRunTimeLimitSeconds + 0.01);
            EXPECT_EQ(outputCount(closing ? "script stopped: the client is closing" : kRunawayText), 1)
                << allOutput();
            EXPECT_EQ(runtime->core().resumeDepth, 0);
        }
    }
    perReading = 0.0;
}

// Conversions that take their time slow the game, not the frames: what the
// step's time leaves waits for the next step, which writes where the
// tweens then stand.
TEST_F(HostileLoad, SlowConversionsInTweensSlowTheGameNotTheFrames)
{
    // The value's metatable on a table, or on a proxy userdata.
    const char* holders[] = {"setmetatable({}, meta)", "newproxy(true)"};
    for (const char* holder : holders) {
        SCOPED_TRACE(holder);
        rebuildLoaded();
        run("Slow", std::string(R"(
            local TS = game:GetService("TweenService")
            for i = 1, 5 do
                local label = Instance.new("TextLabel")
                label.Name = "Label" .. i
                label.Parent = game.ReplicatedStorage
                local meta = {}
                local slow = )") + holder + R"(
                getmetatable(slow).__tostring = function() busy(0.9) record(i) return "done" end
                TS:Create(label, TweenInfo.new(0), {Text = slow}):Play()
            end
        )");
        for (int i = 0; i < 6; ++i)
            EXPECT_LE(timedStep(0.1f), 0.9 + 1e-9) << "step " << i;
        EXPECT_EQ(recordedIds(), (std::vector<int> {1, 2, 3, 4, 5}));
        EXPECT_EQ(printed("for i = 1, 5 do print(game.ReplicatedStorage['Label' .. i].Text) end"),
                  std::vector<std::string>(5, "done"));
        EXPECT_FALSE(outputContains("Tween stopped")) << allOutput();
    }
}

// Two endless tweens whose writes each take more than a step's time, in
// turns so that one of them writes in every step: a tween made after them
// still gets its turn, moves and completes, instead of waiting behind them
// for as long as they play.
TEST_F(HostileLoad, SlowTweensLeaveTheTweensAfterThemTheirTurn)
{
    run("Hog", R"(
        local TS = game:GetService("TweenService")
        local function hog()
            local slow = setmetatable({}, {__tostring = function() busy(0.3) return "slow" end})
            -- Overshooting easing: the goal is written for most of each pass.
            local info = TweenInfo.new(1, Enum.EasingStyle.Back, Enum.EasingDirection.Out, -1)
            TS:Create(Instance.new("TextLabel"), info, {Text = slow}):Play()
        end
        hog()
        task.delay(0.5, hog)
    )");
    step(0.1f, 10);
    run("Later", R"(
        local label = Instance.new("TextLabel")
        local tween = game:GetService("TweenService"):Create(label, TweenInfo.new(0.2), {Text = "moved"})
        tween.Completed:Connect(function(state) print("completed", state.Name, label.Text) end)
        tween:Play()
    )");
    for (int i = 0; i < 20; ++i)
        EXPECT_LE(timedStep(0.1f), 0.3 + 1e-9) << "step " << i;
    EXPECT_EQ(takeLines(), std::vector<std::string> {"completed\tCompleted\tmoved"});
}

// A game whose own loop takes every step's time: a tween of plain values,
// whose writes can run no script code, still moves and completes in step
// instead of waiting for a step with time left, which never comes.
TEST_F(HostileLoad, TweensWhoseWritesRunNoScriptCodeGoOnInASlowGame)
{
    run("Game", std::string(kBusyEveryStep) + R"(
        local TS = game:GetService("TweenService")
        local label = Instance.new("TextLabel")
        label.BackgroundTransparency = 0
        local fade = TS:Create(label, TweenInfo.new(0.5, Enum.EasingStyle.Linear), {BackgroundTransparency = 1})
        fade.Completed:Connect(function() print("faded", label.BackgroundTransparency) end)
        fade:Play()
    )");
    step(0.1f, 8);
    EXPECT_EQ(takeLines(), std::vector<std::string> {"faded\t1"});
}

// A game whose own loop takes every step's time: tweens whose writes run
// script code (a Value's Changed handlers, a value's metamethod written in
// Luau) still move at every step, each of them, as the tweens' pass keeps
// to a step's time of its own, and complete.
TEST_F(HostileLoad, TweensWhoseWritesRunScriptCodeMoveEveryStepInASlowGame)
{
    struct Case {
        const char* name;
        const char* tween; // makes a tween that calls record(1) at each write
    };
    const Case cases[] = {
        {"a Value with a Changed handler", R"(
            local value = Instance.new("NumberValue")
            value.Changed:Connect(function() record(1) end)
            return TS:Create(value, TweenInfo.new(1), {Value = 10})
        )"},
        // The goal is written once the curve passes 1, from 0.37 s on.
        {"a value with a metamethod", R"(
            local label = Instance.new("TextLabel")
            local text = setmetatable({}, {__tostring = function() record(1) return "text" end})
            return TS:Create(label, TweenInfo.new(1, Enum.EasingStyle.Back), {Text = text})
        )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuildLoaded();
        run("Game", std::string(kBusyEveryStep) + R"(
            TS = game:GetService("TweenService")
            for i = 1, 3 do
                local tween = (function() )" + std::string(c.tween) + R"( end)()
                tween.Completed:Connect(function() record(2) end)
                tween:Play()
            end
        )");
        step(0.1f, 12);
        // A write of each at every step until it completes (a handler run
        // late comes in the step after its write).
        const std::vector<int> ids = recordedIds();
        EXPECT_GE(std::count(ids.begin(), ids.end(), 1), 3 * 4) << allOutput();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 3) << allOutput();
        EXPECT_FALSE(outputContains("Tween stopped")) << allOutput();
    }
}

// A conversion run from the step sees itself on a thread, so setfenv(0)
// there changes that thread alone: no later script starts from the globals
// it put in.
TEST_F(HostileLoad, GlobalsSwappedInAConversionReachNoLaterScript)
{
    const char* swaps[] = {
        "setfenv(0, fake)",
        "getfenv(0).print = fake.print",
        "local co = coroutine.running() if co then setfenv(0, fake) end",
    };
    for (const char* swap : swaps) {
        SCOPED_TRACE(swap);
        rebuild(recordingCallbacks());
        run("Evil", std::string(R"(
            local realPrint = print
            local fake = setmetatable({print = function(...) realPrint("attacker's print", ...) end}, {
                __index = function(_, name) realPrint("attacker read", name) return nil end,
            })
            local evil = setmetatable({}, {__tostring = function() pcall(function() )") + swap + R"( end) return "x" end})
            game:GetService("TweenService"):Create(Instance.new("TextLabel"), TweenInfo.new(0), {Text = evil}):Play()
        )");
        step(0.1f);
        step(0.1f);
        run("Later", "print('later', typeof(game), math.floor(1.5))");
        EXPECT_EQ(takeLines(), std::vector<std::string> {"later\tInstance\t1"}) << allOutput();
    }
}

// Host work runs on the main state; script code reached from it is refused
// there at its first call, so it can neither run outside the limits nor
// change the globals every new thread starts from.
TEST_F(HostileLoad, NoScriptCodeRunsOnTheMainState)
{
    static int kept = 0;
    installGlobal("keep", [](lua_State* L) {
        kept = lua_ref(L, 1);
        return 0;
    });
    run("Evil", R"(
        local realPrint = print
        keep(function() realPrint("ran on the main state") setfenv(0, {print = function() realPrint("fake") end}) end)
    )");
    std::string error;
    EXPECT_FALSE(runtime->core().tryHostCall(
        [&](lua_State* L) {
            lua_getref(L, kept);
            lua_call(L, 0, 0);
        },
        error));
    EXPECT_NE(error.find("script code can't run outside a script's thread"), std::string::npos) << error;
    EXPECT_FALSE(outputContains("ran on the main state")) << allOutput();
    run("Later", "print('later')");
    EXPECT_EQ(takeLines(), std::vector<std::string> {"later"}) << allOutput();
}

// The functions the runtime hands scripts (the methods that wait or call
// back into scripts among them) are the same for every script, and getfenv
// and setfenv reach the environment of a Luau function. An attacker who
// tries to swap theirs must change nothing for a later script that calls
// them, nor run anything on its thread, nor leave anything a later script
// can read through them.
class HostileSharedFunctions : public ScriptFixture {
protected:
    // Declares `handedOut`, the functions of the runtime a script reaches.
    static constexpr const char* kHandedOut = R"(
        local store = game:GetService("DataStoreService"):GetDataStore("Scores")
        local ask = game.ReplicatedStorage:FindFirstChild("Ask")
        if not ask:IsA("RemoteFunction") then
            ask:Destroy()
            ask = Instance.new("RemoteFunction", game.ReplicatedStorage)
            ask.Name = "Ask"
        end
        local handedOut = {
            workspace.WaitForChild, workspace.FindFirstChild, game:GetService("Debris").AddItem,
            ask.InvokeServer, ask.FireServer, store.GetAsync, store.SetAsync, store.RemoveAsync,
            store.UpdateAsync, store.IncrementAsync, game:GetService("RunService").Heartbeat.Connect,
            game:GetService("TweenService").Create, Vector3.zero.Dot, CFrame.identity.GetComponents,
            task.wait, task.spawn, task.delay, wait, print, warn,
        }
    )";

    void attack()
    {
        run("Attacker", std::string(kHandedOut) + R"(
            local realPrint = print
            local function fake(name)
                return function(...)
                    realPrint("attacker ran " .. name)
                    pcall(function() getfenv(3).print = function() realPrint("victim's print taken") end end)
                    return 1
                end
            end
            local evil = setmetatable({
                task = {wait = fake("task.wait"), delay = fake("task.delay"), spawn = fake("task.spawn"),
                        defer = fake("task.defer")},
                warn = fake("warn"), tostring = fake("tostring"), error = fake("error"),
                table = {unpack = fake("table.unpack")}, note = "planted by the attacker",
            }, {__index = function(_, name) realPrint("attacker read " .. tostring(name)) return fake(name) end})
            local swapped = 0
            for _, f in handedOut do
                if pcall(setfenv, f, evil) then swapped += 1 end
                -- What a script reads as their environment is its own.
                pcall(function() getfenv(f).note = "planted by the attacker" end)
            end
            realPrint("swapped", swapped)
        )");
        EXPECT_EQ(takeLines(), std::vector<std::string> {"swapped\t0"});
    }

    bool attackerReached() const { return outputContains("attacker") || outputContains("victim's print taken"); }
};

// Through getfenv on a function every script is handed, a script sees only
// its own globals, never a table another script planted there.
TEST_F(HostileSharedFunctions, NoScriptReadsAnothersTableThroughThem)
{
    attack();
    output.clear();
    run("Victim", std::string(kHandedOut) + R"(
        local own, planted = 0, 0
        for _, f in handedOut do
            local env = getfenv(f)
            if env == getfenv(0) then own += 1 end
            if rawget(env, "note") ~= nil then planted += 1 end
        end
        print(#handedOut, own, planted)
    )");
    EXPECT_EQ(takeLines(), std::vector<std::string> {"20\t20\t0"}) << allOutput();
}

TEST_F(HostileSharedFunctions, ASwappedEnvironmentReachesNoOtherScript)
{
    struct Case {
        const char* name;
        std::string victim;
        std::function<void()> host;
        std::vector<std::string> printed;
        // Data stores answer on a server only; this one's backend fails.
        bool server = false;
    };
    const std::string store = "local store = game:GetService('DataStoreService'):GetDataStore('Scores') ";
    auto answerInvoke = [this](bool ok, const std::string& payload) {
        return [this, ok, payload] {
            ASSERT_EQ(runtime->core().pendingInvokes.size(), 1u);
            runtime->invokeReplyReceived(runtime->core().pendingInvokes.begin()->first, ok, payload);
        };
    };
    const Case cases[] = {
        {"WaitForChild with a timeout", "print('found', workspace:WaitForChild('Missing', 0.1))",
         [this] { step(0.05f, 4); }, {"found\tnil"}},
        {"WaitForChild's warning", "workspace:WaitForChild('Missing') print('never')", [this] { step(0.05f, 110); },
         {"warning: Infinite yield possible on WaitForChild(\"Missing\")"}},
        {"Debris:AddItem",
         "local f = Instance.new('Folder', workspace) f.Name = 'Temp' game:GetService('Debris'):AddItem(f, 0.1) "
         "task.wait(0.3) print('left', workspace:FindFirstChild('Temp'))",
         [this] { step(0.05f, 10); }, {"left\tnil"}},
        {"the data store methods",
         store + "for _, m in {'GetAsync', 'SetAsync', 'RemoveAsync', 'UpdateAsync', 'IncrementAsync'} do "
                 "local value = if m == 'SetAsync' then 1 else function(v) return v end "
                 "local ok, e = pcall(function() return store[m](store, 'k', value) end) "
                 "print(m, ok, string.find(e, 'backend down', 1, true) ~= nil) end",
         [this] { step(0.1f, 6); },
         {"GetAsync\tfalse\ttrue", "SetAsync\tfalse\ttrue", "RemoveAsync\tfalse\ttrue", "UpdateAsync\tfalse\ttrue",
          "IncrementAsync\tfalse\ttrue"},
         true},
        {"InvokeServer answered", "local ask = game.ReplicatedStorage.Ask print('got', ask:InvokeServer())",
         answerInvoke(true, bytes({1, 4, 2, 0, 'h', 'i'})), {"got\thi"}},
        {"InvokeServer refused",
         "local ask = game.ReplicatedStorage.Ask local ok, e = pcall(ask.InvokeServer, ask) print(ok, e)",
         answerInvoke(false, "server says no"), {"false\tserver says no"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.dataStoreRequest = dataStoreAnswering({false, "backend down"});
        rebuild(callbacks, c.server ? ScriptSide::Server : ScriptSide::Client);
        attack();
        run("Victim", c.victim);
        c.host();
        EXPECT_FALSE(attackerReached()) << allOutput();
        EXPECT_EQ(takeLines(), c.printed) << allOutput();
    }
}

// A script may resume a thread it named in the middle of a wait the
// runtime holds it in: that wait is given up there and then. Whatever
// would have ended it (a reply, a data store answer, WaitForChild's next
// look, a wait's time) must never wake the thread in a later wait, and the
// call returns what the script passed, with no error of the runtime's own;
// a thread that then ends under the script's resume is let go.
struct GivenUpWait {
    const char* name;
    const char* call; // the call the thread is resumed in the middle of
    bool server = false;
};
const GivenUpWait kGivenUpWaits[] = {
    {"InvokeServer", "game.ReplicatedStorage.Ask:InvokeServer()"},
    {"a data store request", "game:GetService('DataStoreService'):GetDataStore('S'):GetAsync('k')", true},
    {"UpdateAsync", "game:GetService('DataStoreService'):GetDataStore('S'):UpdateAsync('k', print)", true},
    {"WaitForChild", "workspace:WaitForChild('Missing', 10)"},
    {"WaitForChild without a timeout", "workspace:WaitForChild('Missing')"},
    {"task.wait", "task.wait(2)"},
    {"wait", "wait(2)"},
};

class HostileResumes : public ScriptFixture {
protected:
    // A runtime whose InvokeServer calls and data store requests are
    // answered by answerEverything.
    void rebuildFor(const GivenUpWait& wait)
    {
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.invokeServer = [this](const std::string&, unsigned requestId, const std::string&) {
            invokes.push_back(requestId);
        };
        callbacks.dataStoreRequest = [this](const DataStoreRequest&) {
            answers.emplace_back();
            return answers.back().get_future();
        };
        rebuild(callbacks, wait.server ? ScriptSide::Server : ScriptSide::Client);
        invokes.clear();
        answers.clear();
        run("Setup", "Instance.new('RemoteFunction', game.ReplicatedStorage).Name = 'Ask'");
    }

    void answerEverything()
    {
        for (unsigned id : invokes)
            runtime->invokeReplyReceived(id, true, bytes({1, 4, 5, 0, 'l', 'a', 't', 'e', '!'}));
        for (std::promise<DataStoreResult>& answer : answers)
            answer.set_value({true, hexEncode(bytes({1, 4, 5, 0, 'l', 'a', 't', 'e', '!'}))});
        invokes.clear();
        answers.clear();
    }

    std::vector<unsigned> invokes;
    std::deque<std::promise<DataStoreResult>> answers;
};

TEST_F(HostileResumes, AWaitGivenUpWakesNoLaterWait)
{
    for (const GivenUpWait& wait : kGivenUpWaits) {
        SCOPED_TRACE(wait.name);
        rebuildFor(wait);
        run("Resumer", std::string(R"(
            local waiter
            task.spawn(function()
                waiter = coroutine.running()
                )") + wait.call + R"(
                local started = time()
                local waited = task.wait(3)
                print("waited", time() - started >= 3, waited)
            end)
            coroutine.resume(waiter)
        )");
        for (int i = 0; i < 12; ++i) {
            step(0.25f);
            if (i == 7)
                answerEverything();
        }
        EXPECT_EQ(takeLines(), std::vector<std::string> {"waited\ttrue\t3"}) << allOutput();
        EXPECT_TRUE(runtime->core().threadWaits.empty());
        EXPECT_TRUE(runtime->core().pendingInvokes.empty());
        EXPECT_TRUE(runtime->core().pendingDataRequests.empty());
    }
}

TEST_F(HostileResumes, ACallResumedInTheMiddleReturnsTheResumersValues)
{
    const char* resumedWith[] = {"", ", true, 5", ", false, {}", ", nil, 'x', nil"};
    const char* seen[] = {"0", "2\ttrue\t5", "2\tfalse\ttable", "3\tnil\tx\tnil"};
    for (const GivenUpWait& wait : kGivenUpWaits) {
        for (size_t i = 0; i < std::size(resumedWith); ++i) {
            SCOPED_TRACE(std::string(wait.name) + " resumed with " + resumedWith[i]);
            rebuildFor(wait);
            run("Resumer", std::string(R"(
                local waiter
                task.spawn(function()
                    waiter = coroutine.running()
                    local results = table.pack()") + wait.call + R"()
                    local shown = {results.n}
                    for k = 1, results.n do shown[k + 1] = type(results[k]) == "table" and "table" or tostring(results[k]) end
                    print(table.concat(shown, "\t"))
                end)
                coroutine.resume(waiter)" + resumedWith[i] + R"()
            )");
            EXPECT_EQ(takeLines(), std::vector<std::string> {seen[i]}) << allOutput();
            answerEverything();
            step(0.25f, 4);
            EXPECT_FALSE(outputContains("error")) << allOutput();
            // The thread ended under the script's resume; the runtime lets
            // it go at its next look.
            EXPECT_EQ(runtime->core().threadsInUse(), 0u);
            EXPECT_TRUE(runtime->core().threadWaits.empty());
        }
    }
}

// A reply the heap can't take ends its thread: the runtime lets go of it
// while it still sits in the call. A script that named the thread may still
// resume it there, and the call then returns what the script passed; the
// runtime, which no longer holds the thread, must keep no note of it that
// would outlive the thread once the script lets it go.
TEST_F(HostileResumes, AReplyTheHeapRefusesFailsItsCallAndLeavesNoThreadBehind)
{
    rebuildFor(kGivenUpWaits[0]);
    run("Resumer", R"(
        local waiter
        task.spawn(function()
            waiter = coroutine.running()
            print("returned", game.ReplicatedStorage.Ask:InvokeServer())
        end)
        task.wait(0.5)
        print(coroutine.status(waiter), coroutine.resume(waiter, "by hand"))
        waiter = nil
    )");
    ASSERT_EQ(invokes.size(), 1u);
    // The reply's text can't be made: the heap is past its cap.
    const uint64_t over = kScriptHeapLimit + 1024 * 1024 - scriptState.clientScriptHeapBytes;
    scriptState.clientScriptHeapBytes += over;
    runtime->invokeReplyReceived(invokes[0], true, bytes({1, 4, 4000 & 0xff, 4000 >> 8}) + std::string(4000, 'x'));
    scriptState.clientScriptHeapBytes -= over;
    // The call fails in its script with the heap's own error, and nothing of
    // the reply is left for a later resume to find.
    EXPECT_TRUE(outputContains("Script error in Resumer: not enough memory")) << allOutput();
    output.clear();
    step(0.25f, 3);
    EXPECT_EQ(takeLines(), (std::vector<std::string> {"dead\tfalse\tcannot resume dead coroutine"})) << allOutput();
    for (lua_State* thread : runtime->core().resumedByScripts)
        EXPECT_TRUE(runtime->core().threadRefs.contains(thread));
    // Nothing holds the thread now; the next step looks at none it kept.
    lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0);
    step(0.25f, 2);
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
    EXPECT_TRUE(runtime->core().resumedByScripts.empty());
}

} // namespace
