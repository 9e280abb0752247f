// What scripts make the client hold outside the Luau heap: every kind of
// record is either dropped once no script can reach it or charged to the
// heap, so a flood of any of them ends at the heap cap and a quiet script
// next to it keeps running. These also run under AddressSanitizer and UBSan.
#include "script_fixture.h"

#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_state.h"

#include <lua.h>
#include <lualib.h>

#include <algorithm>
#include <malloc.h>
#include <string>

namespace {

// Host records charged past the cap must not make Luau fail a shrink, which
// it can't handle in the middle of a collection.
TEST(ScriptHeapPastTheCap, ShrinksAndFreesWorkAndGrowthIsRefused)
{
    uint64_t counter = 0;
    void* block = scriptAlloc(&counter, nullptr, 0, 1000);
    ASSERT_NE(block, nullptr);
    counter += kScriptHeapLimit; // as if host records held the whole heap
    EXPECT_EQ(scriptAlloc(&counter, block, 1000, 1001), nullptr);
    EXPECT_EQ(scriptAlloc(&counter, nullptr, 0, 1), nullptr);
    EXPECT_EQ(counter, kScriptHeapLimit + 1000);
    block = scriptAlloc(&counter, block, 1000, 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(counter, kScriptHeapLimit + 10);
    scriptAlloc(&counter, block, 10, 0);
    EXPECT_EQ(counter, kScriptHeapLimit);
}

class HostMemory : public ScriptFixture {
protected:
    uint64_t hostBytes() const { return scriptState.clientScriptHostBytes; }
    uint64_t heapBytes() const { return scriptState.clientScriptHeapBytes; }

    void collect() { lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0); }

    // Steps until the script printed `done` or failed; false when it never
    // ended. The highest counters seen between steps are kept.
    bool stepUntilEnded(const std::string& name, int maxSteps = 2000)
    {
        for (int i = 0; i < maxSteps; ++i) {
            peakHost = std::max(peakHost, hostBytes());
            peakHeap = std::max(peakHeap, heapBytes());
            if (outputContains("[" + name + "] done") || outputContains("Script error in " + name))
                return true;
            step(1.0f / 60.0f);
        }
        return false;
    }

    bool quietScriptRuns()
    {
        run("Quiet", "local t = {} for i = 1, 1000 do t[i] = tostring(i) end print('quiet', #t)");
        return outputContains("[Quiet] quiet\t1000");
    }

    uint64_t peakHost = 0;
    uint64_t peakHeap = 0;
};

// Each flood makes one kind of record in batches between yields, until the
// heap refuses (the loop's pcall fails) or for a fixed number of records.
// `makes` is the body of a function that makes one record and returns what
// keeps it, if anything; `keep` says whether the flood keeps it.
struct Flood {
    const char* kind;
    const char* setup;
    const char* makes;
    int records;         // 0: until the heap refuses
    bool keep;
    bool freedAfterward; // the host gives the bytes back once the flood is over
    uint64_t minCharged; // bytes at least charged per record while kept
};

std::string floodSource(const Flood& flood)
{
    return std::string("local TS = game:GetService('TweenService')\n"
                       "local DSS = game:GetService('DataStoreService')\n"
                       "local target = Instance.new('NumberValue')\n"
                       "local remote = Instance.new('RemoteFunction')\n") +
           flood.setup + "\nlocal function make(i)\n" + flood.makes +
           "\nend\n"
           "local kept, made, limit, keep = {}, 0, " +
           std::to_string(flood.records) + ", " + (flood.keep ? "true" : "false") +
           "\n"
           "while limit == 0 or made < limit do\n"
           "  for b = 1, 2000 do\n"
           "    if limit > 0 and made >= limit then break end\n"
           "    local ok, record = pcall(make, made)\n"
           "    if not ok then print('refused', made, record) kept = nil print('done') return end\n"
           "    made += 1\n"
           "    if keep then kept[made] = record end\n"
           "  end\n"
           "  task.wait()\n"
           "end\n"
           "kept = nil\n"
           "print('done', made)\n";
}

TEST_F(HostMemory, FloodsOfEveryRecordKindStayWithinTheHeapCap)
{
    const Flood floods[] = {
        {"tweens kept until the heap refuses", "", "return TS:Create(target, TweenInfo.new(), {Value = 1})", 0, true,
         true, sizeof(TweenState)},
        {"tweens dropped at once", "", "TS:Create(target, TweenInfo.new(), {Value = 1})", 400000, false, true, 0},
        {"tweens played and dropped", "",
         "TS:Create(target, TweenInfo.new(0), {Value = i}):Play()", 100000, false, true, 0},
        {"connections kept", "local sig = target.Changed local f = function() end", "return sig:Connect(f)", 100000,
         true, false, sizeof(SignalConnection)},
        {"connections disconnected at once", "local sig = target.Changed local f = function() end",
         "sig:Connect(f):Disconnect()", 400000, false, true, 0},
        {"data store names until the heap refuses", "",
         "return DSS:GetDataStore(string.format('store number %030d', i))", 0, true, true, 2 * 41},
        {"objects until the object limit", "", "return Instance.new('TextLabel')", 5000, true, false,
         sizeof(InstanceRecord) + 500},
        {"delayed tasks", "local f = function() end", "task.delay(1e9, f)", 20000, false, false, 5 * sizeof(void*)},
        {"finished tasks", "local f = function() end", "task.spawn(f)", 400000, false, true, 0},
        // As many as a runtime keeps; one more raises (Remotes tests).
        {"invokes the server never answers", "",
         "task.spawn(function() remote:InvokeServer(i) end)", 64, false, false, 5 * sizeof(void*)},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.kind);
        rebuild(recordingCallbacks());
        output.clear();
        const uint64_t baseline = hostBytes();
        peakHost = peakHeap = 0;

        run("Flood", floodSource(flood));
        ASSERT_TRUE(stepUntilEnded("Flood")) << allOutput();
        EXPECT_LE(peakHost, kScriptHeapLimit);
        EXPECT_LE(peakHeap, kScriptHeapLimit);
        if (flood.records == 0) {
            EXPECT_TRUE(outputContains("not enough memory")) << allOutput();
        } else if (flood.kind == std::string("objects until the object limit")) {
            EXPECT_TRUE(outputContains("instance limit reached")) << allOutput();
        } else {
            EXPECT_TRUE(outputContains("[Flood] done\t" + std::to_string(flood.records))) << allOutput();
        }
        if (flood.minCharged > 0) {
            const uint64_t records = flood.records == 0 ? 1000 : std::min(flood.records, 4000);
            EXPECT_GE(peakHost - baseline, records * flood.minCharged);
        }

        collect();
        step(1.0f / 60.0f, 2);
        collect();
        step(1.0f / 60.0f);
        if (flood.freedAfterward) {
            EXPECT_LE(hostBytes(), baseline + 64 * 1024) << hostBytes() - baseline;
        }
        EXPECT_TRUE(quietScriptRuns()) << allOutput();
    }
}

// Drives the heap counter past the cap while a script makes one record, as
// if the heap were full of live values: the maker must refuse before it
// keeps anything, and charge the record once there is room.
uint64_t gOverCap = 0;
uint64_t gHostBefore = 0;

int fillHeap(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    gHostBefore = scriptState.clientScriptHostBytes;
    gOverCap = kScriptHeapLimit + 1024 * 1024 - scriptState.clientScriptHeapBytes;
    scriptState.clientScriptHeapBytes += gOverCap;
    return 0;
}

int emptyHeap(lua_State* L)
{
    scriptState.clientScriptHeapBytes -= gOverCap;
    gOverCap = 0;
    lua_pushnumber(L, double(scriptState.clientScriptHostBytes) - double(gHostBefore));
    return 1;
}

TEST_F(HostMemory, EveryRecordAScriptAsksForIsRefusedAtTheCapAndChargedBelowIt)
{
    const char* makers[] = {
        "TS:Create(target, info, goals)",
        "signal:Connect(f)",
        "DSS:GetDataStore(names[n])",
        "Instance.new('Folder')",
    };
    for (const char* maker : makers) {
        SCOPED_TRACE(maker);
        rebuild(recordingCallbacks());
        installGlobal("fillHeap", fillHeap);
        installGlobal("emptyHeap", emptyHeap);
        output.clear();
        // A first record warms up what making one needs besides the record.
        run("Maker", std::string(R"(
            local TS = game:GetService('TweenService')
            local DSS = game:GetService('DataStoreService')
            local target = Instance.new('NumberValue')
            local signal = target.Changed
            local info, goals, f = TweenInfo.new(), {Value = 1}, function() end
            local names = {}
            for i = 1, 3 do names[i] = 'a store name longer than the inline text ' .. i end
            local n = 0
            local function make() n += 1 return )") + maker + R"( end
            local warm = make()
            fillHeap()
            local ok, err = pcall(make)
            local refusedCharge = emptyHeap()
            print(ok, string.find(tostring(err), 'not enough memory') ~= nil, refusedCharge)
            fillHeap()
            emptyHeap()
            local kept = make()
            print('charged', emptyHeap() > 0)
        )");
        EXPECT_TRUE(outputContains("[Maker] false\ttrue\t0")) << allOutput();
        EXPECT_TRUE(outputContains("[Maker] charged\ttrue")) << allOutput();
    }
}

TEST_F(HostMemory, TweensLiveWhileAScriptCanReachThemOrTheyPlay)
{
    run("Keeper", R"(
        local TS = game:GetService('TweenService')
        local v = Instance.new('NumberValue')
        kept = TS:Create(v, TweenInfo.new(0.1, Enum.EasingStyle.Linear), {Value = 1})
        keptSignal = TS:Create(v, TweenInfo.new(0.1), {Value = 2}).Completed
        -- Played and dropped: it plays to the end and its Completed fires.
        local dropped = TS:Create(v, TweenInfo.new(0.1), {Value = 3})
        dropped.Completed:Connect(function(state) print('dropped done', state.Name) end)
        dropped:Play()
        dropped = nil
        task.wait(0.5)
        kept.Completed:Connect(function(state) print('kept done', state.Name, v.Value) end)
        kept:Play()
        task.wait(0.5)
        v.Value = 0
        kept:Play()
        keptSignal:Connect(function() end)
        print('signal still connects')
    )");
    for (int i = 0; i < 90; ++i) {
        collect();
        step(1.0f / 60.0f);
    }
    EXPECT_TRUE(outputContains("[Keeper] dropped done\tCompleted")) << allOutput();
    EXPECT_EQ(outputCount("[Keeper] kept done\tCompleted\t1"), 2) << allOutput();
    EXPECT_TRUE(outputContains("[Keeper] signal still connects")) << allOutput();
    EXPECT_FALSE(outputContains("Script error")) << allOutput();
    // The dropped one is gone with its connection; the kept tween and the
    // one whose signal is held stay.
    EXPECT_EQ(runtime->core().tweens.size(), 2u);
    EXPECT_FALSE(runtime->core().hasConnections(14, 2));
}

TEST_F(HostMemory, ADataStoreNameLivesWhileAReferenceNamesIt)
{
    run("Stores", R"(
        local DSS = game:GetService('DataStoreService')
        held = DSS:GetDataStore('held name')
        DSS:GetDataStore('dropped name')
        task.wait()
        print(held == DSS:GetDataStore('held name'), held.Name)
        task.wait()
        local again = DSS:GetDataStore('dropped name')
        print(again.Name)
    )");
    collect();
    step(0.05f);
    ASSERT_EQ(runtime->core().dataStores.size(), 1u);
    EXPECT_EQ(runtime->core().dataStores.begin()->second.name, "held name");
    step(0.05f);
    collect();
    step(0.05f);
    EXPECT_EQ(takeLines(), (std::vector<std::string> {"true\theld name", "dropped name"}));
    // The script has ended: nothing names either store any more.
    EXPECT_TRUE(runtime->core().dataStores.empty());
    EXPECT_TRUE(runtime->core().dataStoreIndex.empty());
}

TEST_F(HostMemory, AFreedTweenGivesBackItsConnectionsAndEveryByte)
{
    const uint64_t baseline = hostBytes();
    run("Object", "Instance.new('Folder')");
    const uint64_t oneObject = hostBytes() - baseline;
    run("Once", R"(
        local TS = game:GetService('TweenService')
        local v = Instance.new('NumberValue')
        local t = TS:Create(v, TweenInfo.new(0.05), {Value = 1, [string.rep('k', 5000)] = 2})
        t.Completed:Connect(function() print('completed') end)
        t.Completed:Connect(function() end)
    )");
    EXPECT_GT(hostBytes() - baseline, 2 * oneObject + 5000);
    collect();
    step(0.05f);
    // The tween was never played: nothing can play it any more.
    EXPECT_TRUE(runtime->core().tweens.empty());
    EXPECT_TRUE(runtime->core().connections.empty());
    EXPECT_EQ(hostBytes(), baseline + 2 * oneObject);
    runtime.reset();
    EXPECT_EQ(hostBytes(), 0u);
    EXPECT_EQ(heapBytes(), 0u);
}


// A game server may send scripts for as long as the game lasts, each up to
// a message's size. What the runtime keeps of one once it started is small
// and charged to the heap, so the client's memory doesn't grow with every
// source sent, and at the cap a script is refused before anything is kept.
TEST_F(HostMemory, ScriptsSentKeepNoSourceAndMeetTheCap)
{
    auto heldBy = [this](int scripts) {
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < scripts; ++i)
            run("Sent", "-- " + std::to_string(i) + std::string(60000, 'x') + "\nlocal x = 1");
        // Those the frame's time left waiting in the server's queue.
        for (int i = 0; i < scripts && !runtime->core().serverQueue.empty(); ++i)
            step(1.0f / 60.0f);
        const size_t after = mallinfo2().uordblks;
        return after > before ? after - before : 0;
    };
    // Once for the runtime's own first allocations.
    heldBy(10);
    EXPECT_LT(heldBy(300), 2u * 1024 * 1024);

    run("Filler", R"(
        local chain
        for _, size in {65536, 4096, 256, 16, 1, 0} do
            pcall(function() while true do chain = {table.create(size, 0), chain} end end)
        end
        task.wait(1e6)
        print(chain)
    )");
    const size_t scriptsBefore = runtime->core().scripts.size();
    lua_gc(runtime->core().luaState, LUA_GCCOLLECT, 0);
    const uint64_t room = kScriptHeapLimit - *runtime->core().heapBytes;
    EXPECT_LT(heldBy(300), 2u * 1024 * 1024);
    // What a collection finds free may take a few, never more.
    EXPECT_LE(runtime->core().scripts.size() - scriptsBefore, room / kScriptRecordBytes + 1);
    EXPECT_TRUE(outputContains("Script error while starting a script: not enough memory")) << allOutput().substr(0, 2000);
}

} // namespace
