// The runtime's state: output globals, game time, the sandbox, the heap cap
// and the protected host calls.
#include "script_fixture.h"

#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_state.h"

#include <lua.h>

#include <cstdlib>

namespace {

using RuntimeCore = ScriptFixture;

TEST_F(RuntimeCore, PrintAndWarnArePrefixedWithTheScriptName)
{
    run("Greeter", R"(
        print()
        print(nil, 1)
        print("a", true, {} ~= nil)
        warn("careful", 2)
        print(setmetatable({}, {__tostring = function() return "custom" end}))
        coroutine.wrap(function() print("inside") end)()
    )");
    ASSERT_EQ(output.size(), 6u) << allOutput();
    EXPECT_EQ(output[0], "[Greeter] ");
    EXPECT_EQ(output[1], "[Greeter] nil\t1");
    EXPECT_EQ(output[2], "[Greeter] a\ttrue\ttrue");
    EXPECT_EQ(output[3], "[Greeter] warning: careful\t2");
    EXPECT_EQ(output[4], "[Greeter] custom");
    // A coroutine the script made itself belongs to no script.
    EXPECT_EQ(output[5], "[script] inside");
}

TEST_F(RuntimeCore, PrintWithoutAnOutputSlotIsSilent)
{
    ScriptCallbacks callbacks = recordingCallbacks();
    callbacks.output = nullptr;
    rebuild(callbacks);
    run("Quiet", "print('x') warn('y') error('reached the end')");
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_NE(chat[0].find("reached the end"), std::string::npos);
}

TEST_F(RuntimeCore, GameTimeAdvancesOnlyInSteps)
{
    run("Clock", R"(
        print(time(), tick())
        wait(0.7)
        print(time(), tick())
    )");
    step(0.5f);
    step(0.25f);
    ASSERT_EQ(output.size(), 2u) << allOutput();
    EXPECT_EQ(output[0], "[Clock] 0\t0");
    EXPECT_EQ(output[1], "[Clock] 0.75\t0.75");
}

TEST_F(RuntimeCore, EachScriptHasItsOwnGlobalsOverReadOnlyShared)
{
    run("Vandal", R"(
        print = nil
        shared = 1
        string.upper = nil
    )");
    EXPECT_TRUE(outputContains("Script error in Vandal: Vandal:4: attempt to modify a readonly table"))
        << allOutput();
    output.clear();
    run("Vandal2", R"(
        local ok = pcall(function() task.wait = nil end)
        local ok2 = pcall(function() table.insert = nil end)
        print(ok, ok2, shared, string.upper("x"))
    )");
    run("Bystander", "print('still here')");
    EXPECT_TRUE(outputContains("[Vandal2] false\tfalse\tnil\tX")) << allOutput();
    EXPECT_TRUE(outputContains("[Bystander] still here")) << allOutput();
}

// The newest source's bytecode is kept: sending a script again, here or to
// the next runtime, runs it again, and any other source runs its own code.
TEST_F(RuntimeCore, ASourceSentAgainRunsAgainAndAnotherRunsItsOwn)
{
    const std::string first = "print('first', script.Name)";
    const std::string broken = "print('never' ";
    run("A", first);
    run("B", first);
    run("C", "print('second')");
    run("D", broken);
    run("E", broken);
    rebuild(recordingCallbacks());
    run("F", first);
    ASSERT_EQ(output.size(), 6u) << allOutput();
    EXPECT_EQ(output[0], "[A] first\tA");
    EXPECT_EQ(output[1], "[B] first\tB");
    EXPECT_EQ(output[2], "[C] second");
    EXPECT_NE(output[3].find("Script error in D"), std::string::npos) << output[3];
    EXPECT_NE(output[4].find("Script error in E"), std::string::npos) << output[4];
    EXPECT_EQ(output[5], "[F] first\tF");
}

TEST(ScriptHeap, TheCapItselfIsAllowedAndOneByteMoreIsNot)
{
    uint64_t counter = 0;
    void* block = scriptAlloc(&counter, nullptr, 0, kScriptHeapLimit);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(counter, kScriptHeapLimit);
    EXPECT_EQ(scriptAlloc(&counter, nullptr, 0, 1), nullptr);
    EXPECT_EQ(counter, kScriptHeapLimit);
    // Shrinking is always allowed and gives the bytes back.
    block = scriptAlloc(&counter, block, kScriptHeapLimit, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(counter, 16u);
    scriptAlloc(&counter, block, 16, 0);
    EXPECT_EQ(counter, 0u);

    EXPECT_EQ(scriptAlloc(&counter, nullptr, 0, kScriptHeapLimit + 1), nullptr);
    EXPECT_EQ(counter, 0u);
    // A refused grow leaves the block as it was.
    block = scriptAlloc(&counter, nullptr, 0, 100);
    EXPECT_EQ(scriptAlloc(&counter, block, 100, kScriptHeapLimit + 1), nullptr);
    EXPECT_EQ(counter, 100u);
    scriptAlloc(&counter, block, 100, 0);
    EXPECT_EQ(counter, 0u);
}

TEST_F(RuntimeCore, AScriptOverTheHeapCapFailsAloneAndTheCounterEmptiesWithTheRuntime)
{
    EXPECT_GT(scriptState.clientScriptHeapBytes, 0u);
    run("Hog", R"(
        local keep = string.rep("x", 32 * 1024 * 1024)
        print(#keep)
        local more = string.rep("y", 48 * 1024 * 1024)
        print("unreachable")
    )");
    run("Light", "print('fine')");
    stepUntilServerQueueEmpty();
    EXPECT_TRUE(outputContains("[Hog] 33554432")) << allOutput();
    EXPECT_FALSE(outputContains("unreachable"));
    EXPECT_TRUE(outputContains("Script error in Hog: not enough memory")) << allOutput();
    EXPECT_TRUE(outputContains("[Light] fine"));
    runtime.reset();
    EXPECT_EQ(scriptState.clientScriptHeapBytes, 0u);
}

// With the heap full, the host's own calls into Luau (starting a script or a
// handler) are skipped with an error line.
TEST_F(RuntimeCore, AFullHeapSkipsHostWorkInsteadOfEndingTheClient)
{
    run("Listener", "game:GetService('RunService').Heartbeat:Connect(function() print('beat') end)");
    step(0.05f);
    EXPECT_TRUE(outputContains("beat"));
    output.clear();

    // A finished handler's kept thread would start the next handler
    // without memory.
    if (lua_State* spare = runtime->core().spareHandlerThread)
        runtime->core().closeThread(spare);
    // The heap filled for real: threads first, then whatever smaller fits,
    // then threads again until none can be made, so no place a thread needs
    // is left free in the heap's pages. Kept until the flag is set.
    run("Filler", R"(
        local giveBack = Instance.new("BoolValue")
        giveBack.Name = "GiveBack"
        giveBack.Parent = workspace
        local kept, chain = {}, nil
        local function threads() while true do kept[#kept + 1] = coroutine.create(print) end end
        pcall(threads)
        for _, size in {65536, 4096, 256, 16, 1, 0} do
            pcall(function() while true do chain = {table.create(size, 0), chain} end end)
        end
        pcall(threads)
        repeat task.wait() until giveBack.Value
        kept, chain = nil, nil
    )");
    run("Late", "print('late')");
    step(0.1f);
    InstanceRecord& giveBack = runtime->core().objects.back();
    ASSERT_EQ(giveBack.name, "GiveBack");
    giveBack.boolValue = true;
    step(0.1f);

    EXPECT_FALSE(outputContains("late"));
    EXPECT_TRUE(outputContains("Script error while starting a script: not enough memory")) << allOutput();
    EXPECT_TRUE(outputContains("Script error while starting an event handler: not enough memory"))
        << allOutput();

    // Room again: everything works as before.
    output.clear();
    run("Later", "print('later')");
    step(0.1f);
    EXPECT_TRUE(outputContains("[Later] later"));
    EXPECT_TRUE(outputContains("beat"));
}

TEST_F(RuntimeCore, WaitForChildPollsUntilTheChildComesOrTheTimeoutPasses)
{
    run("Patient", R"(
        print('timed out', workspace:WaitForChild('Missing', 0.1))
    )");
    run("Waiter", R"(
        local child = workspace:WaitForChild('Later')
        print('found', child.Name)
    )");
    step(0.05f);
    EXPECT_TRUE(output.empty()) << allOutput();
    step(0.05f);
    ASSERT_EQ(output.size(), 1u) << allOutput();
    EXPECT_EQ(output[0], "[Patient] timed out\tnil");

    step(0.05f, 98);
    EXPECT_EQ(output.size(), 2u) << allOutput();
    EXPECT_EQ(output.back(), "[Waiter] warning: Infinite yield possible on WaitForChild(\"Later\")");
    step(0.05f, 20);
    EXPECT_EQ(output.size(), 2u);

    addPart("Later");
    step(0.05f);
    ASSERT_EQ(output.size(), 3u) << allOutput();
    EXPECT_EQ(output.back(), "[Waiter] found\tLater");
}

} // namespace
