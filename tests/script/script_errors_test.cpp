// How script failures are reported and contained.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include <lua.h>

namespace {

using ScriptErrors = ScriptFixture;

// Reports of a runaway loop must start with exactly this text, followed by a traceback line.
const std::string kRunawayText =
    "script ran for over 1 second(s) without yielding; add task.wait() inside long loops";

TEST_F(ScriptErrors, AReportHasTheScriptNameMessageAndTraceback)
{
    run("Broken", "local function explode()\n  error('boom')\nend\nexplode()\n");
    ASSERT_EQ(output.size(), 1u);
    const std::string head = "Script error in Broken: Broken:2: boom\n";
    EXPECT_EQ(output[0].substr(0, head.size()), head) << output[0];
    EXPECT_NE(output[0].find("Broken:2 function explode"), std::string::npos) << output[0];
    EXPECT_NE(output[0].find("Broken:4"), std::string::npos) << output[0];
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0], "Script error in Broken: Broken:2: boom");
}

TEST_F(ScriptErrors, NonStringErrorValues)
{
    // Level 0 adds no position, so the number prints bare as 42.5.
    run("Num", "error(42.5, 0)");
    run("Table", "error(setmetatable({}, {__tostring = function() return 'hidden' end}))");
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0].substr(0, output[0].find('\n')), "Script error in Num: 42.5");
    // A table error is reported as "unknown error" even though it has __tostring.
    EXPECT_EQ(output[1].substr(0, output[1].find('\n')), "Script error in Table: unknown error");
}

TEST_F(ScriptErrors, OtherScriptsAndThreadsKeepRunning)
{
    run("Ticker", "for i = 1, 3 do wait(1) print('tick', i) end");
    run("Crasher", "wait(1) error('first') ");
    run("Spawner", R"(
        task.spawn(function() error('in task') end)
        print('spawner goes on')
    )");
    // After three 1 s steps, Ticker reaches its third tick even though Crasher failed at 1 s and
    // Spawner's task failed at once.
    step(1.0f, 3);
    EXPECT_TRUE(outputContains("[Spawner] spawner goes on"));
    EXPECT_TRUE(outputContains("Script error in Spawner: Spawner:2: in task")) << allOutput();
    EXPECT_TRUE(outputContains("Script error in Crasher: Crasher:1: first")) << allOutput();
    EXPECT_TRUE(outputContains("[Ticker] tick\t3"));
}

TEST_F(ScriptErrors, TheChatGetsAtMostOneErrorEveryTwoSecondsOfGameTime)
{
    run("Noisy", R"(
        for i = 1, 3 do
            task.spawn(error, 'burst ' .. i)
            wait(0.3)
        end
        wait(2)
        error(string.rep('x', 250))
    )");
    // The bursts fail at times 0, 0.3 and 0.6, all inside one two-second window. The output gets
    // all three; the chat gets only the first.
    step(0.3f, 3);
    EXPECT_EQ(outputCount("Script error in Noisy: burst"), 3);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0], "Script error in Noisy: burst 1");

    // By 3.9 s the final error, raised at about 2.9 s, is more than two seconds after burst 1, so
    // it reaches the chat.
    step(1.0f, 3);
    ASSERT_EQ(chat.size(), 2u);
    // Cut for the chat, whole on the output.
    EXPECT_EQ(chat[1].size(), 200u);
    EXPECT_TRUE(outputContains(std::string(250, 'x')));

    // The throttle outlives the runtime.
    rebuild(recordingCallbacks());
    // This error comes within two seconds of the last chat line, so the chat stays at two entries
    // even under a new runtime.
    step(1.0f);
    run("Fresh", "error('soon after')");
    EXPECT_EQ(chat.size(), 2u);
}

TEST_F(ScriptErrors, ASyntaxErrorIsReportedOnceAndTheScriptNeverRuns)
{
    // "local = 1" fails to compile, so even print('no') never runs. The script is still
    // registered, as the two entries in scripts show.
    run("Bad", "print('no') local = 1");
    run("Good", "print('yes')");
    ASSERT_EQ(runtime->core().scripts.size(), 2u);
    EXPECT_EQ(outputCount("Script error in Bad: "), 1) << allOutput();
    EXPECT_FALSE(outputContains("[Bad]"));
    EXPECT_TRUE(outputContains("[Good] yes"));
    // A script that failed to compile holds no thread.
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
}

TEST_F(ScriptErrors, ARunawayLoopIsStoppedEvenInsidePcall)
{
    // Time passes only as the clock is read, 0.01 s per reading, so the one-second budget runs out
    // after a fixed number of readings, whatever the machine's speed.
    RacingClock clock(0.01);
    run("Spinner", "while true do end");
    run("Stubborn", R"(
        while true do
            pcall(function() while true do end end)
        end
    )");
    // Sent once Spinner took the frame's time, the others start a step
    // each, and Calm wakes in the step after its start.
    run("Calm", "wait(0.1) print('calm')");
    step(0.1f, 3);
    EXPECT_TRUE(outputContains("Script error in Spinner: " + kRunawayText + "\nSpinner:1")) << allOutput();
    EXPECT_TRUE(outputContains("Script error in Stubborn: " + kRunawayText)) << allOutput();
    EXPECT_TRUE(outputContains("[Calm] calm"));
    // Both depth counters must unwind to zero even though the scripts were stopped from deep
    // inside a resume.
    EXPECT_EQ(runtime->core().resumeDepth, 0);
    EXPECT_EQ(runtime->core().overBudgetDepth, 0);
}

TEST_F(ScriptErrors, HandlersShareTheBudgetOfTheResumeThatStartedThem)
{
    RacingClock clock(0.01);
    run("Outer", R"(
        task.spawn(function()
            for i = 1, 60 do end
        end)
        while true do end
    )");
    EXPECT_TRUE(outputContains("Script error in Outer: " + kRunawayText + "\nOuter:5")) << allOutput();
}

TEST_F(ScriptErrors, SelfStartingTasksAreStoppedAndReported)
{
    // f spawns itself at once, so thread starts nest deeper and deeper until the runtime refuses
    // one. The error is reported, and the outer chunk still goes on to print.
    run("Recursive", "local function f() task.spawn(f) end f() print('unwound')");
    EXPECT_TRUE(outputContains("Script error in Recursive: too many nested thread starts")) << allOutput();
    EXPECT_TRUE(outputContains("[Recursive] unwound"));
    EXPECT_EQ(runtime->core().resumeDepth, 0);
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);

    // A handler that fires its own event from inside itself.
    output.clear();
    // The same recursion, started from a Heartbeat handler. One step fires it once, so exactly one
    // report is expected.
    run("Echo", R"(
        local function again() return end
        game:GetService("RunService").Heartbeat:Connect(function()
            local function f(depth) task.spawn(f, depth + 1) end
            f(0)
        end)
    )");
    step(0.1f);
    EXPECT_EQ(outputCount("too many nested thread starts"), 1) << allOutput();
}

// A script that resumes its own waiting thread early must not leave the
// scheduler holding a thread it no longer references.
TEST_F(ScriptErrors, AThreadResumedBehindTheSchedulersBackIsNeverResumedStale)
{
    run("Early", R"(
        local me = coroutine.running()
        task.defer(function() coroutine.resume(me) end)
        wait(10)
        wait(5)
        print('done')
    )");
    run("Closer", R"(
        local me = coroutine.running()
        task.defer(function() coroutine.close(me) end)
        wait(10)
        print('never')
    )");
    step(0.1f);
    step(5.0f);
    EXPECT_TRUE(outputContains("[Early] done")) << allOutput();
    // A full collection frees anything no longer referenced before the old 10 s wake time is
    // reached in the steps below.
    lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0);
    step(6.0f);
    step(6.0f);
    // The only line is "done". No wait entries, thread uses or per-thread waits remain.
    EXPECT_EQ(output.size(), 1u) << allOutput();
    EXPECT_TRUE(runtime->core().waiting.empty());
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
    EXPECT_TRUE(runtime->core().threadWaits.empty());
}

TEST_F(ScriptErrors, AThreadClosedWhileOthersWakeInTheSameStepIsSkipped)
{
    run("Pair", R"(
        local sleeper
        task.delay(1, function() coroutine.close(sleeper) print('closed it') end)
        sleeper = task.delay(0, function() end)
        task.spawn(function()
            sleeper = coroutine.running()
            wait(1)
            print('sleeper woke')
        end)
    )");
    lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0);
    step(1.0f);
    EXPECT_TRUE(outputContains("closed it")) << allOutput();
    EXPECT_FALSE(outputContains("sleeper woke")) << allOutput();
    // Skipping the closed thread must raise no error.
    EXPECT_TRUE(chat.empty()) << chat[0];
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
}

// Each of these runs in its own runtime; none may take the process down, and
// the runtime must go on working afterwards.
TEST_F(ScriptErrors, HostileScriptsNeverCrashTheProcess)
{
    // At 0.00001 s a reading, the budget takes many clock readings to spend, while each hostile
    // source still meets it.
    RacingClock clock(0.00001);
    const char* hostile[] = {
        "while true do end",
        "local t = {} while true do t[#t + 1] = {} end",
        "local t = {} while true do t[#t + 1] = string.rep('x', 1e5) end",
        "local t = {} while true do t[#t + 1] = coroutine.create(print) end",
        "local s = string.rep('x', 2^40)",
        "local function f() return f() end f()",
        "local function f() f() end f()",
        "local function f() pcall(f) end f()",
        "local function f() task.spawn(f) end f()",
        "local function f() task.defer(f) task.defer(f) end f()",
        "for i = 1, 1e6 do task.defer(function() end) end",
        "for i = 1, 1e6 do task.spawn(wait) end",
        "setmetatable({}, {__index = function(t, k) return t[k] end}).x = 1",
        "local t = setmetatable({}, {__index = function(t, k) return t[k] end}) print(t.x)",
        "print(setmetatable({}, {__tostring = function() return wait() end}))",
        "print(setmetatable({}, {__tostring = function() while true do end end}))",
        "error(setmetatable({}, {__tostring = function() while true do end end}))",
        "coroutine.resume(coroutine.running())",
        "coroutine.close(coroutine.running())",
        "task.spawn(coroutine.wrap(function() wait() end))",
        "wait(math.huge) print('x')",
        "task.delay(-1/0, print, 'y') task.delay(0/0, print, 'z')",
        "local co = coroutine.running() task.spawn(function() coroutine.resume(co) end) wait()",
        "local t = {} for i = 1, 8000 do t[i] = i end print(table.unpack(t))",
        "local t = {} for i = 1, 7990 do t[i] = i end task.spawn(print, table.unpack(t))",
        "local function deep(n) if n == 0 then task.spawn(deep, 180) return end pcall(deep, n - 1) end deep(180)",
        "string.rep('ab', 1e8):upper()",
        "collectgarbage('collect') collectgarbage('count')",
    };
    for (const char* source : hostile) {
        output.clear();
        // Each source gets a fresh runtime and three frames of its own.
        rebuild(recordingCallbacks());
        run("Hostile", source);
        step(1.0f / 60.0f, 3);
        // A backlog the flood left runs first, a step's time at a time.
        run("After", "print('after')");
        // Up to 600 frames, ten seconds at 60 frames per second, give time for a backlog to drain
        // before After runs.
        for (int frame = 0; frame < 600 && !outputContains("[After] after"); ++frame)
            step(1.0f / 60.0f);
        EXPECT_TRUE(outputContains("[After] after")) << source << "\n" << allOutput();
        // Whatever the source did, no resume may still be counted as open.
        EXPECT_EQ(runtime->core().resumeDepth, 0) << source;
    }
}

} // namespace
