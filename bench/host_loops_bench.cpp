// What the host's own work costs when a script or the server has grown what
// it walks: waiting calls, waiting threads and the waits given up, idle and
// dropped tweens and their signals, Debris items and what they destroy, GUI
// objects, a chain of the server's parts, trees of objects destroyed and
// copied, connections disconnected, listened parts, the objects a remote
// event's name is looked up among. Each is timed at growing sizes,
// up to 100,000 items where the heap holds that many; nsPerItem that stays
// flat as the size grows is the goal.
#include "script_bench_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Runs `work` once an iteration on a runtime `make` gives (made again each
// iteration when `fresh`, outside the timing) and reports its time, and
// that time per item.
void timeHostWork(benchmark::State& state, const std::function<std::unique_ptr<ScriptBench>()>& make,
                  const std::function<void(ScriptBench&)>& work, bool fresh, double items)
{
    std::unique_ptr<ScriptBench> bench;
    double total = 0.0;
    for (auto _ : state) {
        if (fresh || !bench) {
            bench.reset();
            bench = make();
        }
        const Clock::time_point start = Clock::now();
        work(*bench);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (bench && !bench->error.empty())
        state.SkipWithError(bench->error.c_str());
    state.counters["nsPerItem"] = total * 1e9 / (double(state.iterations()) * items);
}

std::unique_ptr<ScriptBench> benchWith(const std::string& source)
{
    auto bench = std::make_unique<ScriptBench>();
    bench->runtime->addScript({"Bench", -1, source, true});
    return bench;
}

std::string count(const benchmark::State& state)
{
    return "local N = " + std::to_string(state.range(0)) + "\n";
}

// N InvokeServer calls whose threads the script closed, then one call more,
// which looks for the closed ones and forgets them.
void BM_HostClosedInvokesThenACall(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local ask = Instance.new("RemoteFunction")
        ask.Name = "Ask"
        ask.Parent = game.ReplicatedStorage
        local waiters = {}
        for i = 1, N do
            task.spawn(function() waiters[i] = coroutine.running() ask:InvokeServer(i) end)
        end
        bench(function()
            for _, waiter in waiters do coroutine.close(waiter) end
            task.spawn(function() ask:InvokeServer(0) end)
        end)
    )";
    timeHostWork(state, [&] { return benchWith(source); }, [](ScriptBench& bench) { bench.call(0); }, true,
                 double(state.range(0)));
}
// Powers of two: the call more is one at which the calls are looked over.
BENCHMARK(BM_HostClosedInvokesThenACall)->Arg(1024)->Arg(8192)->Arg(16384)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A step while N functions wait far in the future and one thread wakes
// every step.
void BM_HostStepWithManyWaits(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        for i = 1, N do task.delay(1e9, print) end
        task.spawn(function() while true do task.wait() end end)
    )";
    timeHostWork(state, [&] { return benchWith(source); },
                 [](ScriptBench& bench) { bench.runtime->step(1.0f / 60.0f); }, false, double(state.range(0)));
}
BENCHMARK(BM_HostStepWithManyWaits)->Arg(1000)->Arg(10000)->Arg(30000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// N threads that a script resumed in the middle of a long wait, each of
// which then waits one frame: the step at which they all come due and end.
void BM_HostResumedWaitersEnd(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local waiters = {}
        for i = 1, N do
            task.spawn(function()
                waiters[i] = coroutine.running()
                task.wait(1e9)
                task.wait()
            end)
        end
        for _, waiter in waiters do coroutine.resume(waiter) end
    )";
    timeHostWork(state, [&] { return benchWith(source); },
                 [](ScriptBench& bench) { bench.runtime->step(0.1f); }, true, double(state.range(0)));
}
BENCHMARK(BM_HostResumedWaitersEnd)->Arg(1000)->Arg(10000)->Arg(30000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A step while a script holds N tweens that don't play, each with a
// Completed handler (a signal of its own).
void BM_HostStepWithManyIdleTweens(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local TS = game:GetService("TweenService")
        local target = Instance.new("NumberValue")
        tweens = {}
        for i = 1, N do
            local tween = TS:Create(target, TweenInfo.new(1), {Value = 1})
            tween.Completed:Connect(print)
            tweens[i] = tween
        end
    )";
    timeHostWork(state, [&] { return benchWith(source); },
                 [](ScriptBench& bench) { bench.runtime->step(1.0f / 60.0f); }, false, double(state.range(0)));
}
BENCHMARK(BM_HostStepWithManyIdleTweens)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A step while N Debris entries wait far in the future.
void BM_HostStepWithManyDebrisItems(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local Debris = game:GetService("Debris")
        local item = Instance.new("Folder")
        item.Parent = workspace
        for i = 1, N do Debris:AddItem(item, 1e9) end
    )";
    timeHostWork(state, [&] { return benchWith(source); },
                 [](ScriptBench& bench) { bench.runtime->step(1.0f / 60.0f); }, false, double(state.range(0)));
}
BENCHMARK(BM_HostStepWithManyDebrisItems)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What drawing the script GUI asks each frame: every object's rectangle,
// corner and stroke.
void layOutEveryObject(ScriptBench& bench)
{
    benchmark::DoNotOptimize(bench.runtime->layOutGui(glm::vec2(1280.0f, 720.0f)));
}

std::unique_ptr<ScriptBench> guiBench(const std::string& source)
{
    auto bench = std::make_unique<ScriptBench>();
    bench->runtime->playerAdded(1, "Player", 1);
    bench->runtime->addScript({"Bench", -1, source, true});
    return bench;
}

// N frames each inside the last, or N labels in one list.
void BM_HostGuiLayout(benchmark::State& state)
{
    const bool nested = state.range(1) != 0;
    const std::string source = count(state) + R"(
        local screen = Instance.new("ScreenGui")
        screen.Parent = game.Players.LocalPlayer.PlayerGui
        local parent = Instance.new("Frame")
        parent.Parent = screen
    )" + (nested ? R"(
        for i = 1, N - 2 do
            local frame = Instance.new("Frame")
            frame.Parent = parent
            parent = frame
        end
    )"
                 : R"(
        Instance.new("UIListLayout").Parent = parent
        for i = 1, N - 3 do
            local label = Instance.new("TextLabel")
            label.Parent = parent
        end
    )");
    timeHostWork(state, [&] { return guiBench(source); }, layOutEveryObject, false, double(state.range(0)));
}
BENCHMARK(BM_HostGuiLayout)->ArgsProduct({{256, 1024, 4000}, {0, 1}})->ArgNames({"objects", "nested"})
    ->UseManualTime()->Unit(benchmark::kMillisecond);

// A chain of N of the server's parts, each the parent of the next, whose
// root a script destroys.
void BM_HostDestroyPartChain(benchmark::State& state)
{
    auto make = [&] {
        std::deque<Part> chain;
        for (int i = 0; i < state.range(0); ++i) {
            Part part;
            part.name = i == 0 ? "Root" : "Link";
            part.parent = i - 1;
            chain.push_back(part);
        }
        auto bench = std::make_unique<ScriptBench>(std::move(chain));
        bench->runtime->addScript({"Bench", -1, "bench(function() workspace.Root:Destroy() end)", true});
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.call(0); }, true, double(state.range(0)));
}
BENCHMARK(BM_HostDestroyPartChain)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A world of N of the server's parts that a script destroys one by one, as
// a game clearing its map does: each Destroy is a walk of its own.
void BM_HostDestroyEachPart(benchmark::State& state)
{
    auto make = [&] {
        auto bench = std::make_unique<ScriptBench>(int(state.range(0)));
        bench->runtime->addScript({"Bench", -1, R"(
            local parts = workspace:GetChildren()
            bench(function() for _, part in parts do part:Destroy() end end)
        )", true});
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.call(0); }, true, double(state.range(0)));
}
BENCHMARK(BM_HostDestroyEachPart)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// N folders a script destroys one by one beside a world of 100,000 of the
// server's parts, all kept in one more folder: each folder holds one
// folder of its own when `nested` is set.
void BM_HostDestroyEachFolder(benchmark::State& state)
{
    // Made in a call of its own: the top level's time limit is too short.
    const std::string source = count(state) + R"(bench(function()
        local bin = Instance.new("Folder")
        bin.Parent = workspace
        for _, part in workspace:GetChildren() do if part ~= bin then part.Parent = bin end end
        local folders = {}
        for i = 1, N do
            local folder = Instance.new("Folder")
            folder.Parent = workspace
            if )" + std::string(state.range(1) != 0 ? "true" : "false") + R"( then Instance.new("Folder").Parent = folder end
            folders[i] = folder
        end
        bench(function() for _, folder in folders do folder:Destroy() end end)
    end))";
    auto make = [&] {
        auto bench = std::make_unique<ScriptBench>(100000);
        bench->runtime->addScript({"Bench", -1, source, true});
        bench->call(0);
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.call(0); }, true, double(state.range(0)));
}
BENCHMARK(BM_HostDestroyEachFolder)->ArgsProduct({{100, 1000}, {0, 1}})->ArgNames({"folders", "nested"})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A remote event from the server among N script-made objects: its remote is
// the last one made.
void BM_HostRemoteEventAmongObjects(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        for i = 1, N - 1 do Instance.new("Folder").Parent = workspace end
        local event = Instance.new("RemoteEvent")
        event.Name = "Ev"
        event.Parent = game.ReplicatedStorage
        event.OnClientEvent:Connect(function() end)
    )";
    constexpr int kEvents = 1000;
    const std::string payload(1, '\0');
    timeHostWork(
        state, [&] { return benchWith(source); },
        [&](ScriptBench& bench) {
            for (int i = 0; i < kEvents; ++i)
                bench.runtime->remoteReceived("Ev", payload, -1);
            bench.runtime->step(1.0f / 60.0f);
        },
        false, double(state.range(0)) * kEvents);
}
BENCHMARK(BM_HostRemoteEventAmongObjects)->Arg(100)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A world of N of the server's parts, each given to Debris by a script: the
// step at which they all expire.
void BM_HostDebrisExpiresEveryPart(benchmark::State& state)
{
    auto make = [&] {
        auto bench = std::make_unique<ScriptBench>(int(state.range(0)));
        bench->runtime->addScript({"Bench", -1, R"(
            local Debris = game:GetService("Debris")
            for _, part in workspace:GetChildren() do Debris:AddItem(part, 1) end
        )", true});
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.runtime->step(2.0f); }, true,
                 double(state.range(0)));
}
BENCHMARK(BM_HostDebrisExpiresEveryPart)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A tree of N script-made folders (a chain, or all under one root; each but
// the root owning one of the server's parts when ownParts is set) beside a
// world of 100,000 of the server's parts: the call `walk` makes on the root.
void timeTreeWalk(benchmark::State& state, const std::string& walk, bool ownParts)
{
    const bool chain = state.range(1) != 0;
    const std::string source = count(state) + R"(
        local parts = workspace:GetChildren()
        local root = Instance.new("Folder")
        root.Parent = workspace
        local parent = root
        for i = 2, N do
            local folder = Instance.new("Folder")
            folder.Parent = parent
            if )" + std::string(ownParts ? "true" : "false") + R"( then parts[i].Parent = folder end
            if )" + std::string(chain ? "true" : "false") + R"( then parent = folder end
        end
        bench(function() )" + walk + R"( end)
    )";
    auto make = [&] {
        auto bench = std::make_unique<ScriptBench>(100000);
        bench->runtime->addScript({"Bench", -1, source, true});
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.call(0); }, true, double(state.range(0)));
}

void BM_HostDestroyObjectTree(benchmark::State& state)
{
    timeTreeWalk(state, "root:Destroy()", false);
}
BENCHMARK(BM_HostDestroyObjectTree)->ArgsProduct({{256, 1024, 4000}, {0, 1}})->ArgNames({"objects", "chain"})
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A step after a script connected to Touched of each of N of the server's
// parts and disconnected again.
void BM_HostStepAfterTouchDisconnects(benchmark::State& state)
{
    auto make = [&] {
        auto bench = std::make_unique<ScriptBench>(int(state.range(0)));
        bench->runtime->addScript({"Bench", -1, R"(
            for _, part in workspace:GetChildren() do part.Touched:Connect(print):Disconnect() end
        )", true});
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.runtime->step(1.0f / 60.0f); }, false,
                 double(state.range(0)));
}
BENCHMARK(BM_HostStepAfterTouchDisconnects)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// N threads that wait far in the future, each resumed by a script in the
// middle of its wait and waiting again: the resumes, which give N waits up,
// then a step.
void BM_HostGivenUpWaits(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local waiters = {}
        for i = 1, N do
            task.spawn(function()
                waiters[i] = coroutine.running()
                while true do task.wait(1e9) end
            end)
        end
        bench(function() for _, waiter in waiters do coroutine.resume(waiter) end end)
    )";
    timeHostWork(
        state, [&] { return benchWith(source); },
        [](ScriptBench& bench) {
            bench.call(0);
            bench.runtime->step(1.0f / 60.0f);
        },
        false, double(state.range(0)));
}
// 30,000 waiting threads are about what the heap holds.
BENCHMARK(BM_HostGivenUpWaits)->Arg(1000)->Arg(10000)->Arg(30000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// N tweens made and dropped by a script, then a step after a collection,
// which lets them go.
void BM_HostDroppedTweens(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local TS = game:GetService("TweenService")
        local target = Instance.new("NumberValue")
        local info = TweenInfo.new(1)
        bench(function() for i = 1, N do TS:Create(target, info, {Value = i}) end end)
    )";
    timeHostWork(
        state, [&] { return benchWith(source); },
        [](ScriptBench& bench) {
            bench.call(0);
            lua_gc(bench.runtime->core().luaState, LUA_GCCOLLECT, 0);
            bench.runtime->step(1.0f / 60.0f);
        },
        false, double(state.range(0)));
}
BENCHMARK(BM_HostDroppedTweens)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HostCloneObjectTree(benchmark::State& state)
{
    timeTreeWalk(state, "root:Clone()", true);
}
BENCHMARK(BM_HostCloneObjectTree)->ArgsProduct({{256, 1024, 2000}, {0, 1}})->ArgNames({"objects", "chain"})
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// N connections to one signal, all disconnected in the order made.
void BM_HostDisconnectEveryConnection(benchmark::State& state)
{
    const std::string source = count(state) + R"(
        local value = Instance.new("IntValue")
        local connections = table.create(N)
        for i = 1, N do connections[i] = value.Changed:Connect(print) end
        bench(function() for _, connection in connections do connection:Disconnect() end end)
    )";
    timeHostWork(state, [&] { return benchWith(source); }, [](ScriptBench& bench) { bench.call(0); }, true,
                 double(state.range(0)));
}
BENCHMARK(BM_HostDisconnectEveryConnection)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A step while a script listens to Touched of each of N of the server's
// parts and one player's character stands in the world: each listened part
// is tested against the character every step.
void BM_HostStepWithListenedParts(benchmark::State& state)
{
    auto make = [&] {
        auto bench = std::make_unique<ScriptBench>(int(state.range(0)));
        bench->runtime->playerAdded(1, "Player", 1);
        bench->runtime->setPlayerPosition(1, glm::vec3(0.0f, 1000.0f, 0.0f));
        bench->runtime->addScript({"Bench", -1, R"(
            for _, part in workspace:GetChildren() do part.Touched:Connect(print) end
        )", true});
        return bench;
    };
    timeHostWork(state, make, [](ScriptBench& bench) { bench.runtime->step(1.0f / 60.0f); }, false,
                 double(state.range(0)));
}
BENCHMARK(BM_HostStepWithListenedParts)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
