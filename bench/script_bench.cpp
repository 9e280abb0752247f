// Property reads through the Instance metatable next to a plain table field
// read, datatype arithmetic, signal fires, the server's events through the
// server's queue, disconnecting among many connections, object creation and
// task.spawn, child lookups, and the cost of one scheduler step with 1000
// waiting threads.
#include "script_bench_fixture.h"

#include "script/script_scheduler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

void timeLoop(benchmark::State& state, const char* source)
{
    ScriptBench bench;
    bench.runtime->addScript({"Bench", -1, source, true});
    constexpr int kReads = 1000;
    for (auto _ : state)
        bench.call(kReads);
    if (!bench.error.empty())
        state.SkipWithError(bench.error.c_str());
    state.SetItemsProcessed(state.iterations() * kReads);
}

constexpr const char* kTableFieldRead = R"(
    local part = {Name = "Baseplate"}
    bench(function(n) for i = 1, n do local name = part.Name end end)
)";

// A runtime holding the function to measure and the plain table read
// beside it.
struct BenchPair {
    ScriptBench bench;
    int measured = 0;
    int table = 0;

    explicit BenchPair(const char* source)
    {
        bench.runtime->addScript({"Bench", -1, source, true});
        measured = bench.functionRef;
        bench.runtime->addScript({"Table", -1, kTableFieldRead, true});
        table = bench.functionRef;
    }
};

// How many plain table field reads one turn of the measured loop costs, at
// `measuredTurns` turns a call against 1000 table reads: both loops run in
// turns in one runtime (the one `pairForRound` hands out for each round), so
// the machine's speed and its changes of clock cancel out.
double perTableRead(const std::function<BenchPair&()>& pairForRound, int measuredTurns)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration measuredTime {}, tableTime {};
    for (int round = 0; round < 500; ++round) {
        BenchPair& pair = pairForRound();
        Clock::time_point start = Clock::now();
        pair.bench.call(pair.measured, measuredTurns);
        Clock::time_point middle = Clock::now();
        pair.bench.call(pair.table, 1000);
        tableTime += Clock::now() - middle;
        measuredTime += middle - start;
    }
    return double(measuredTime.count()) * (1000.0 / measuredTurns) / double(tableTime.count());
}

double perTableRead(const char* source)
{
    BenchPair pair(source);
    return perTableRead([&]() -> BenchPair& { return pair; }, 1000);
}

// Times the loop the source hands to `bench` and sets its cost per table read.
void timeAgainstTable(benchmark::State& state, const char* source)
{
    timeLoop(state, source);
    state.counters["perTableRead"] = perTableRead(source);
}

void BM_ScriptPartNameRead(benchmark::State& state)
{
    constexpr const char* source = R"(
        local part = workspace.Baseplate
        bench(function(n) for i = 1, n do local name = part.Name end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptPartNameRead);

// Through a local: a path of globals such as workspace.Baseplate is looked
// up once, when the script loads.
const char* const kChildLookup = R"(
    local world = workspace
    bench(function(n) for i = 1, n do local plate = world.Baseplate end end)
)";

void BM_ScriptChildLookup(benchmark::State& state)
{
    timeAgainstTable(state, kChildLookup);
}
BENCHMARK(BM_ScriptChildLookup);

// A parentless Instance.new and then a lookup under a workspace of 2000
// parts: the new object is in no parent's list, so the lookup should find
// the workspace's list still current. The runtime is made again before the
// object cap is near, outside the timing.
void BM_ScriptChildLookupAfterParentlessNew(benchmark::State& state)
{
    constexpr const char* source = R"(
        local world = workspace
        bench(function(n) for i = 1, n do local made = Instance.new("Folder") local plate = world.Baseplate end end)
    )";
    constexpr int kPerCall = 100;
    constexpr size_t kObjectsBeforeRemaking = 4000;
    std::unique_ptr<ScriptBench> bench;
    for (auto _ : state) {
        if (!bench || bench->runtime->core().objects.size() + kPerCall > kObjectsBeforeRemaking) {
            state.PauseTiming();
            bench.reset();
            bench = std::make_unique<ScriptBench>(2000);
            bench->runtime->addScript({"Bench", -1, source, true});
            state.ResumeTiming();
        }
        bench->call(kPerCall);
    }
    if (bench && !bench->error.empty())
        state.SkipWithError(bench->error.c_str());
    state.SetItemsProcessed(state.iterations() * kPerCall);
}
BENCHMARK(BM_ScriptChildLookupAfterParentlessNew);

// A method called with method syntax; its cost in table field reads.
void BM_ScriptMethodCall(benchmark::State& state)
{
    constexpr const char* source = R"(
        local part = workspace.Baseplate
        bench(function(n) for i = 1, n do part:IsA("Part") end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptMethodCall);

// Reads that hand out a new datatype value each time.
void BM_ScriptPartPositionRead(benchmark::State& state)
{
    constexpr const char* source = R"(
        local part = workspace.Baseplate
        bench(function(n) for i = 1, n do local position = part.Position end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptPartPositionRead);

void BM_ScriptPartCFrameRead(benchmark::State& state)
{
    constexpr const char* source = R"(
        local part = workspace.Baseplate
        bench(function(n) for i = 1, n do local frame = part.CFrame end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptPartCFrameRead);

// Datatype arithmetic: the operands' types are checked, then a new value
// made.
void BM_ScriptVectorAdd(benchmark::State& state)
{
    constexpr const char* source = R"(
        local a, b = Vector3.new(1, 2, 3), Vector3.new(4, 5, 6)
        bench(function(n) for i = 1, n do local c = a + b end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptVectorAdd);

void BM_ScriptCFrameMul(benchmark::State& state)
{
    constexpr const char* source = R"(
        local a, b = CFrame.new(1, 2, 3), CFrame.Angles(0.1, 0.2, 0.3)
        bench(function(n) for i = 1, n do local c = a * b end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptCFrameMul);

void BM_ScriptVectorMemberRead(benchmark::State& state)
{
    constexpr const char* source = R"(
        local v = Vector3.new(1, 2, 3)
        bench(function(n) for i = 1, n do local x = v.X end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptVectorMemberRead);

// A value write that fires Changed to one connected function.
void BM_ScriptSignalFire(benchmark::State& state)
{
    constexpr const char* source = R"(
        local value = Instance.new("IntValue")
        local seen = 0
        value.Changed:Connect(function() seen = seen + 1 end)
        bench(function(n) for i = 1, n do value.Value = i end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptSignalFire);

// The server's events with no values to one handler, through the server's
// queue: each run as it comes (waiting 0), or a burst of `waiting` that
// came once the frame's time was used, run by the steps after, with the
// remote made before or after `objects` others (an event looks its remote
// up by name among the objects as it runs). The cost of one event, its
// handler's run included, is given in table reads beside a signal fire's;
// it is the same however many wait.
void BM_ServerQueueEvent(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int waiting = int(state.range(0));
    const int burst = waiting > 0 ? waiting : 1000;
    ScriptBench bench;
    bench.runtime->addScript({"Bench", -1, "for i = 1, " + std::to_string(state.range(1)) + R"( do
            Instance.new("Folder").Parent = workspace
        end
        local ev = Instance.new("RemoteEvent") ev.Name = "Ev"
        ev.Parent = game:GetService("ReplicatedStorage")
        local seen = 0
        ev.OnClientEvent:Connect(function() seen = seen + 1 end)
    )", true});
    bench.runtime->addScript({"Table", -1, kTableFieldRead, true});
    RuntimeCore& core = bench.runtime->core();
    const std::string noValues(1, '\0');
    Clock::duration eventTime {}, tableTime {};
    for (auto _ : state) {
        // The frame's time for the host's work is used: the burst waits.
        if (waiting > 0)
            *core.hostFireSeconds = kStepScriptBudgetSeconds;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < burst; ++i)
            bench.runtime->remoteReceived("Ev", noValues, -1);
        while (!core.serverQueue.empty())
            bench.runtime->step(0.0f);
        const Clock::time_point middle = Clock::now();
        state.PauseTiming();
        const Clock::time_point tableStart = Clock::now();
        bench.call(1000);
        tableTime += Clock::now() - tableStart;
        eventTime += middle - start;
        state.ResumeTiming();
    }
    if (!bench.error.empty())
        state.SkipWithError(bench.error.c_str());
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["perTableRead"] =
        double(eventTime.count()) * (1000.0 / burst) / double(tableTime.count());
}
BENCHMARK(BM_ServerQueueEvent)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 4000})
    ->ArgNames({"waiting", "objects"});

// Disconnecting the oldest of many connections to one signal and
// connecting a new one in its place, so the list keeps its size: the cost of
// finding and removing a connection among that many.
void BM_ScriptDisconnect(benchmark::State& state)
{
    const std::string source = "local count = " + std::to_string(state.range(0)) + R"(
        local beat = game:GetService("RunService").Heartbeat
        local f = function() end
        local connections = {}
        for i = 1, count do connections[i] = beat:Connect(f) end
        local oldest = 1
        bench(function(n)
            for i = 1, n do
                connections[oldest]:Disconnect()
                connections[oldest] = beat:Connect(f)
                oldest = oldest % count + 1
            end
        end)
    )";
    timeLoop(state, source.c_str());
}
BENCHMARK(BM_ScriptDisconnect)->Arg(100)->Arg(100000)->ArgNames({"connections"});

// Object records stay for the runtime's life, so the runtime is made again
// before the object cap is near, outside the timing; the op runs 100 times
// a call, the table read 1000 times.
void BM_ScriptInstanceNewDestroy(benchmark::State& state)
{
    constexpr const char* source = R"(
        bench(function(n) for i = 1, n do Instance.new("Folder"):Destroy() end end)
    )";
    constexpr int kPerCall = 100;
    constexpr size_t kObjectsBeforeRemaking = 4000;
    std::unique_ptr<BenchPair> pair;
    auto full = [&] { return !pair || pair->bench.runtime->core().objects.size() + kPerCall > kObjectsBeforeRemaking; };
    // The old runtime goes first: a runtime starts its side's heap count.
    auto current = [&]() -> BenchPair& {
        if (full()) {
            pair.reset();
            pair = std::make_unique<BenchPair>(source);
        }
        return *pair;
    };
    for (auto _ : state) {
        if (full()) {
            state.PauseTiming();
            current();
            state.ResumeTiming();
        }
        pair->bench.call(pair->measured, kPerCall);
    }
    if (pair && !pair->bench.error.empty())
        state.SkipWithError(pair->bench.error.c_str());
    state.SetItemsProcessed(state.iterations() * kPerCall);
    state.counters["perTableRead"] = perTableRead(current, kPerCall);
}
BENCHMARK(BM_ScriptInstanceNewDestroy);

// A function that returns without yielding.
void BM_ScriptTaskSpawn(benchmark::State& state)
{
    constexpr const char* source = R"(
        local seen = 0
        local function count() seen = seen + 1 end
        bench(function(n) for i = 1, n do task.spawn(count) end end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptTaskSpawn);

// A call of a script function inside a running thread, where the run-time
// limit is watched at the call, the return and the loop turn.
void BM_ScriptCallInRunningThread(benchmark::State& state)
{
    constexpr const char* source = R"(
        local seen = 0
        local function count() seen = seen + 1 end
        bench(function(n) task.spawn(function() for i = 1, n do count() end end) end)
    )";
    timeAgainstTable(state, source);
}
BENCHMARK(BM_ScriptCallInRunningThread);

void BM_ScriptTableFieldRead(benchmark::State& state)
{
    timeLoop(state, kTableFieldRead);
}
BENCHMARK(BM_ScriptTableFieldRead);

// 1000 threads asleep in wait: either none is due this step, or every one
// is (each waits one frame at a time).
void BM_ScriptStepWithWaitingThreads(benchmark::State& state)
{
    const bool allDue = state.range(0) != 0;
    ScriptBench bench;
    bench.runtime->addScript({"Sleepers", -1,
                              allDue ? "for i = 1, 1000 do task.spawn(function() while true do wait() end end) end"
                                     : "for i = 1, 1000 do task.spawn(function() wait(1e9) end) end",
                              true});
    for (auto _ : state)
        bench.runtime->step(1.0f / 60.0f);
    state.counters["waiting"] = double(bench.runtime->core().waiting.size());
}
BENCHMARK(BM_ScriptStepWithWaitingThreads)->Arg(0)->Arg(1)->ArgNames({"allDue"});

} // namespace
