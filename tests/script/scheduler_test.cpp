// Waits, tasks and the per-frame step.
#include "script_fixture.h"

#include "script/runtime_core.h"

#include "script/script_scheduler.h"

#include <cstdlib>

namespace {

using Scheduler = ScriptFixture;

// The prefix is skipped by its length only and is never checked, so callers must pass the exact
// text the line starts with. strtod stops at the first non-numeric character, so a tab and any
// values after it are ignored.
double numberAfter(const std::string& line, const std::string& prefix)
{
    return std::strtod(line.c_str() + prefix.size(), nullptr);
}

TEST_F(Scheduler, ShortWaitsSleepOneFrameAndReturnTheTimeWaited)
{
    // The list covers zero, no argument, a negative, NaN, task.wait and a wait shorter than any
    // step. Each is expected to act like the same one-frame sleep.
    const char* waits[] = {"wait(0)", "wait()", "wait(-5)", "wait(0/0)", "task.wait(0)", "wait(1/1000)"};
    for (const char* call : waits) {
        output.clear();
        // Each call gets a fresh runtime and an empty output, so a wait left over from the
        // previous call can't print into this one.
        rebuild(recordingCallbacks());
        run("W", std::string("print('got', ") + call + ")");
        // Two steps of 1/120 s add up to the expected 1/60 s. After only the first step nothing
        // may have woken.
        step(1.0f / 120.0f);
        EXPECT_TRUE(output.empty()) << call;
        step(1.0f / 120.0f);
        ASSERT_EQ(output.size(), 1u) << call << "\n" << allOutput();
        EXPECT_NEAR(numberAfter(output[0], "[W] got\t"), 1.0 / 60.0, 1e-6) << call;
    }
}

TEST_F(Scheduler, ALongWaitWakesAtTheFirstStepPastItsTime)
{
    run("Long", R"(
        wait(10)
        print(time())
        local waited = task.wait(0.5)
        print(time(), waited)
    )");
    // Ten 1 s steps reach time 10 exactly, so wait(10) wakes on the tenth step and time() prints
    // 10.
    step(1.0f, 10);
    ASSERT_EQ(output.size(), 1u) << allOutput();
    EXPECT_EQ(output[0], "[Long] 10");
    // Four 0.1 s steps bring the time to about 10.4, still short of 10.5, so nothing more may
    // print.
    step(0.1f, 4);
    EXPECT_EQ(output.size(), 1u);
    // Adding 0.1 in float can land the wake on either of the two steps. So the woken time is
    // checked against the range 10.5 to 10.6, not an exact value.
    step(0.1f, 2);
    ASSERT_EQ(output.size(), 2u) << allOutput();
    // The line reads "time<TAB>waited"; only the time before the tab is read.
    double woke = numberAfter(output[1], "[Long] ");
    EXPECT_GE(woke, 10.5 - 1e-6);
    EXPECT_LE(woke, 10.6 + 1e-6);
}

TEST_F(Scheduler, EqualWaitsResumeInTheOrderTheyWereMade)
{
    run("A", "wait(1) print('a')");
    run("B", "wait(1) print('b')");
    // C spawns its task before its own top-level wait, so c1's wait was made first and must print
    // before c2.
    run("C", "task.spawn(function() wait(1) print('c1') end) wait(1) print('c2')");
    step(1.0f);
    ASSERT_EQ(output.size(), 4u) << allOutput();
    EXPECT_EQ(output[0], "[A] a");
    EXPECT_EQ(output[1], "[B] b");
    EXPECT_EQ(output[2], "[C] c1");
    EXPECT_EQ(output[3], "[C] c2");
}

// Waits that come due in the same step wake in the order they were made,
// whenever each fell due within it.
TEST_F(Scheduler, WaitsDueInOneStepWakeInTheOrderTheyWereMade)
{
    // Due times are c at 0.1, b at 0.5, d at 0.7 and a at 0.9, with e deferred. All fall inside
    // the one 1 s step, so the expected order a b c d e follows the calls, not the due times.
    run("Order", R"(
        task.delay(0.9, print, "a")
        task.spawn(function() wait(0.5) print("b") end)
        task.delay(0.1, print, "c")
        task.spawn(function() task.wait(0.7) print("d") end)
        task.defer(print, "e")
    )");
    step(1.0f);
    EXPECT_EQ(takeLines(), (std::vector<std::string> {"a", "b", "c", "d", "e"})) << allOutput();
}

TEST_F(Scheduler, DelayAndDeferRunTheirFunctionOnceWithItsArguments)
{
    run("Tasks", R"(
        task.delay(1, function(...) print('delay', ...) end, 1, nil, 2)
        task.defer(function(x) print('defer', x) end, 'x')
        task.spawn(function(y) print('spawn', y) end, 'y')
        print('after spawn')
    )");
    // task.spawn runs its function at once inside run(), before the next statement, so two lines
    // exist before any step.
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], "[Tasks] spawn\ty");
    EXPECT_EQ(output[1], "[Tasks] after spawn");

    // At 120 frames per second a defer needs two steps.
    step(1.0f / 120.0f);
    EXPECT_EQ(output.size(), 2u);
    step(1.0f / 120.0f);
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[2], "[Tasks] defer\tx");

    // About 0.517 s has passed after this step, short of the 1 s delay. The next 0.5 s step brings
    // it to about 1.017 s, and the delay fires.
    step(0.5f);
    EXPECT_EQ(output.size(), 3u);
    step(0.5f);
    ASSERT_EQ(output.size(), 4u);
    // The nil in the middle is passed on, so all three arguments arrive rather than stopping at
    // the first nil.
    EXPECT_EQ(output[3], "[Tasks] delay\t1\tnil\t2");
    // A further 2 s confirms the delayed function ran only once.
    step(2.0f);
    EXPECT_EQ(output.size(), 4u);
}

TEST_F(Scheduler, SixtyArgumentsReachANewThread)
{
    run("Many", R"(
        local args = {}
        for i = 1, 60 do args[i] = i end
        task.spawn(function(...) print('spawn', select('#', ...), (select(60, ...))) end, table.unpack(args))
        task.delay(0, function(...) print('delay', select('#', ...)) end, table.unpack(args))
        task.defer(function(...) print('defer', select('#', ...)) end, table.unpack(args))
    )");
    step(0.1f);
    EXPECT_TRUE(outputContains("[Many] spawn\t60\t60")) << allOutput();
    EXPECT_TRUE(outputContains("[Many] delay\t60")) << allOutput();
    EXPECT_TRUE(outputContains("[Many] defer\t60")) << allOutput();
}

TEST_F(Scheduler, HandlersOfTheStepSeeItsTimeAlready)
{
    run("Beat", R"(
        game:GetService("RunService").Heartbeat:Connect(function(dt) print('heartbeat', dt, time()) end)
        game:GetService("RunService").RenderStepped:Connect(function(dt) print('render', dt, time()) end)
    )");
    step(0.5f);
    ASSERT_EQ(output.size(), 2u) << allOutput();
    // Both handlers get dt 0.5, and time() already reads 0.5, so the clock advances before the
    // step's events fire. Heartbeat is expected before RenderStepped.
    EXPECT_EQ(output[0], "[Beat] heartbeat\t0.5\t0.5");
    EXPECT_EQ(output[1], "[Beat] render\t0.5\t0.5");
}

// A spawned function that finishes leaves its thread to the next one; one
// that yields keeps its own.
TEST_F(Scheduler, SpawnedFunctionsThatYieldKeepTheirThreads)
{
    run("Spawner", R"(
        local first
        task.spawn(function()
            first = coroutine.running()
            wait()
            print("first back", coroutine.running() == first)
        end)
        local seen = {}
        for i = 1, 3 do task.spawn(function(n) seen[n] = coroutine.running() end, i) end
        print(seen[1] ~= first, seen[2] ~= first, seen[3] ~= first, coroutine.status(first))
        task.spawn(function() error("spawned failure") end)
    )");
    step(0.1f);
    EXPECT_TRUE(outputContains("[Spawner] true\ttrue\ttrue\tsuspended")) << allOutput();
    EXPECT_TRUE(outputContains("[Spawner] first back\ttrue")) << allOutput();
    EXPECT_TRUE(outputContains("Script error in Spawner:")) << allOutput();
    // After tasks finish, fail or wake, no thread is left counted as in use.
    EXPECT_EQ(runtime->core().threadsInUse(), 0u);
}

TEST_F(Scheduler, ATopLevelYieldEndsTheScriptQuietly)
{
    // A bare coroutine.yield at top level ends Yielder with no error report, while wait() resumes
    // Waiter normally.
    run("Yielder", "print('before') coroutine.yield() print('never')");
    run("Waiter", "print('before') wait() print('after')");
    step(0.1f, 3);
    EXPECT_EQ(outputCount("before"), 2);
    EXPECT_FALSE(outputContains("never"));
    EXPECT_TRUE(outputContains("[Waiter] after"));
    EXPECT_TRUE(chat.empty());
    // Neither script's main thread stays referenced once the script has ended.
    EXPECT_EQ(runtime->core().threadRefs.size(), 0u);
}

TEST_F(Scheduler, WaitOutsideAScriptThreadIsAnError)
{
    run("Co", R"(
        local ok, message = coroutine.resume(coroutine.create(function() wait() end))
        print(ok, message)
        print(pcall(wait, "soon"))
        print(pcall(task.delay, "soon", print))
        print(pcall(task.spawn, 5))
    )");
    ASSERT_EQ(output.size(), 4u) << allOutput();
    EXPECT_EQ(output[0], "[Co] false\tCo:2: wait() can only be used directly in a script or task thread");
    EXPECT_NE(output[1].find("[Co] false"), std::string::npos);
    EXPECT_NE(output[2].find("[Co] false"), std::string::npos);
    EXPECT_NE(output[3].find("[Co] false"), std::string::npos);
}

TEST_F(Scheduler, WaitInsideACallbackThatCannotYieldLeavesNoStaleWake)
{
    run("Sorter", R"(
        local ok = pcall(table.sort, {3, 2, 1}, function(a, b) wait() return a < b end)
        print('sorted', ok)
        wait(1)
        print('woke once')
    )");
    EXPECT_TRUE(outputContains("[Sorter] sorted\tfalse")) << allOutput();
    // The failed wait must leave no entry that wakes the later wait(1) early. Nothing prints after
    // 0.1 s, and exactly one line prints once a further second has passed.
    step(0.1f);
    EXPECT_FALSE(outputContains("woke once"));
    step(1.0f);
    EXPECT_EQ(outputCount("woke once"), 1);
}

// A wait a script gives up (by resuming its thread) stays among the waits
// until it comes due, unless such waits grow to half of them: then they go.
// A script resuming a waiting thread again and again can't grow the waits
// for good, and the waits still wake in their order.
TEST_F(Scheduler, GivenUpWaitsNeverOutgrowTheLiveOnes)
{
    run("Resumer", R"(
        for i = 1, 100 do task.delay(1e9, print) end
        local order = {}
        task.spawn(function() task.wait(0.5) order[#order + 1] = "half" end)
        task.spawn(function() task.wait(0.25) order[#order + 1] = "quarter" end)
        local waiter
        task.spawn(function()
            waiter = coroutine.running()
            while true do task.wait(1e9) end
        end)
        for i = 1, 5000 do coroutine.resume(waiter) end
        task.wait(1)
        print(table.concat(order, " "))
    )");
    // 104 live waits, and at most as many given up as live ones and a few.
    EXPECT_LE(runtime->core().waiting.size(), 2u * 104u + 128u);
    // Given-up waits never exceed the whole list, because of the pruning rule described above.
    EXPECT_LE(runtime->core().givenUpWaits, runtime->core().waiting.size());
    // Four 0.25 s steps wake quarter before half, so after pruning the order still holds. The main
    // script's wait(1) then prints.
    step(0.25f, 4);
    EXPECT_EQ(takeLines(), std::vector<std::string> {"quarter half"}) << allOutput();
}

} // namespace
