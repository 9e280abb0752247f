// What the server sends that reaches scripts waits in one queue, in the
// order it came, counted at its size, and shares each step with the game's
// own work.
#include "load_fixture.h"

#include "payload_bytes.h"

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class ServerQueueTest : public LoadFixture {
protected:
    // A fresh runtime whose host time since the last step is unused.
    void freshRuntime()
    {
        rebuildLoaded();
        step(1.0f / 60.0f);
        output.clear();
    }
};

// One string value, as the server encodes it.
std::string stringValue(const std::string& text)
{
    return bytes({1, 4, int(text.size()), 0}) + text;
}

// A burst the server sends while what came before it still waits: work
// that takes the frame's time (one script of 0.3 s, or ten of 30 ms), a
// script that makes what the next message needs, then that message. The
// message runs after the script, which finds what it looks for: the remote
// the event names (one, the script's), the handlers of a player joining or
// leaving, the flag the reply's thread reads. The host's list of players
// has the join or the leave at once, so a player list that follows in the
// same burst doesn't announce it again.
TEST_F(ServerQueueTest, ABurstRunsInTheOrderSentOnceEarlierWorkHasRun)
{
    struct Message {
        const char* name;
        const char* before; // run before the burst
        const char* maker;
        std::function<void(ScriptRuntime&, const std::vector<unsigned>& waiting)> send;
        std::vector<std::string> expected;
        // The players the host is told of, before the burst has run.
        std::vector<int> listed;
        // Sent once the burst has run.
        std::function<void(ScriptRuntime&, const std::vector<unsigned>& waiting)> later = nullptr;
    };
    const Message messages[] = {
        {"a remote event", "",
         R"(local storage = game:GetService('ReplicatedStorage')
            local ev = Instance.new('RemoteEvent') ev.Name = 'Ev' ev.Parent = storage
            ev.OnClientEvent:Connect(function(v) print('event', v, #storage:GetChildren()) end))",
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.remoteReceived("Ev", stringValue("hello"), -1); },
         {"event\thello\t1", "event\tagain\t1"},
         {6},
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.remoteReceived("Ev", stringValue("again"), -1); }},
        {"a player joining", "",
         "game:GetService('Players').PlayerAdded:Connect(function(p) print('joined', p.Name) end)",
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.playerAdded(7, "Newcomer", 70); }, {"joined\tNewcomer"},
         {6, 7}},
        {"a player leaving", "",
         "game:GetService('Players').PlayerRemoving:Connect(function(p) print('left', p.Name) end)",
         [](ScriptRuntime& runtime, const std::vector<unsigned>&) { runtime.playerRemoving(6); }, {"left\tLeaver"}, {}},
        {"a reply",
         R"(local storage = game:GetService('ReplicatedStorage')
            local ask = Instance.new('RemoteFunction') ask.Name = 'Ask' ask.Parent = storage
            task.spawn(function() print('reply', ask:InvokeServer(), storage:FindFirstChild('Flag') ~= nil) end))",
         R"(local flag = Instance.new('BoolValue') flag.Name = 'Flag'
            flag.Parent = game:GetService('ReplicatedStorage'))",
         [](ScriptRuntime& runtime, const std::vector<unsigned>& waiting) {
             runtime.invokeReplyReceived(waiting.at(0), true, stringValue("hello"));
         },
         {"reply\thello\ttrue"},
         {6}},
    };
    struct Busy {
        const char* name;
        int scripts;
        double seconds;
    };
    const Busy busyKinds[] = {{"one script of 0.3 s", 1, 0.3}, {"ten scripts of 30 ms", 10, 0.03}};
    for (const Busy& busy : busyKinds) {
        for (const Message& message : messages) {
            SCOPED_TRACE(std::string(message.name) + " after " + busy.name);
            freshRuntime();
            runtime->playerAdded(6, "Leaver", 60);
            run("Before", message.before);
            step(1.0f / 60.0f);
            output.clear();

            for (int i = 0; i < busy.scripts; ++i)
                run("Busy", "busy(" + std::to_string(busy.seconds) + ")");
            run("Maker", message.maker);
            message.send(*runtime, waitingInvokeIds());
            // A player list in the same burst finds the join or the leave.
            EXPECT_EQ(runtime->playerIds(), message.listed);
            step(1.0f / 60.0f, 3);
            if (message.later)
                message.later(*runtime, waitingInvokeIds());
            step(1.0f / 60.0f);
            EXPECT_EQ(takeLines(), message.expected) << allOutput();
        }
    }
}

} // namespace

namespace {

// What one of each kind of message waits as, sent while the frame's time is
// used until the queue is full. The queue counts each at least at what it
// really takes (the allocator's count grows no more than the queue's), an
// empty one too; takes nothing from the script heap, so the game's own
// allocations still succeed; and gives every byte back as it drains.
TEST_F(ServerQueueTest, WhatWaitsIsCountedAtItsSizeEmptyOnesToo)
{
    struct Kind {
        const char* name;
        std::function<void(ScriptRuntime&, int i)> send;
        size_t carries; // bytes of text each carries
    };
    static const std::string smallSource = "local x = 1";
    static const std::string largeSource = "-- " + std::string(60000, 'x') + "\nlocal x = 1";
    const Kind kinds[] = {
        {"an event without a byte", [](ScriptRuntime& r, int) { r.remoteReceived("Ev", "", -1); }, 0},
        {"an event of no values", [](ScriptRuntime& r, int) { r.remoteReceived("Ev", std::string(1, '\0'), -1); }, 1},
        {"an event of 4 KB", [](ScriptRuntime& r, int) { r.remoteReceived("Ev", stringValue(std::string(4000, 'v')), -1); },
         4004},
        {"a short script", [](ScriptRuntime& r, int) { r.addScript({"S", -1, smallSource, true}); }, 0},
        {"a script of 60 KB", [](ScriptRuntime& r, int) { r.addScript({"S", -1, largeSource, true}); },
         largeSource.size()},
        {"a reply without a byte", [](ScriptRuntime& r, int i) { r.invokeReplyReceived(unsigned(i), true, ""); }, 0},
        {"a player joining", [](ScriptRuntime& r, int i) { r.playerAdded(100 + i, std::string(32, 'n'), i); }, 32},
        {"a player leaving", [](ScriptRuntime& r, int i) { r.playerRemoving(100 + i); }, 0},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        freshRuntime();
        run("Game", "game:GetService('RunService').Heartbeat:Connect(function() print(#table.create(4096, 0)) end)");
        run("Busy", "busy(0.3)");
        const ServerQueue& queue = runtime->core().serverQueue;
        const uint64_t heapBefore = *runtime->core().heapBytes;
        const size_t allocatedBefore = mallinfo2().uordblks;
        // However little each is counted as, it is at least its record.
        const int most = int(kServerQueueLimitBytes / sizeof(ServerWork)) + 1;
        int sent = 0;
        for (; sent < most && !runtime->serverQueueFull(); ++sent)
            kind.send(*runtime, sent);
        const size_t allocated = mallinfo2().uordblks - allocatedBefore;

        ASSERT_EQ(queue.size(), size_t(sent));
        EXPECT_GE(queue.bytes(), kServerQueueLimitBytes);
        EXPECT_GE(queue.bytes(), sent * (sizeof(ServerWork) + kind.carries));
        EXPECT_LE(allocated, queue.bytes());
        EXPECT_EQ(*runtime->core().heapBytes, heapBefore);
        EXPECT_EQ(takeLines(), std::vector<std::string> {});
        // The game's Heartbeat goes first in the step.
        step(1.0f / 60.0f);
        EXPECT_EQ(takeLines().at(0), "4096");
        for (int i = 0; i < 1000 && !queue.empty(); ++i)
            step(1.0f / 60.0f);
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(queue.bytes(), 0u);
    }
}

// A server whose events come faster than their handlers run: one of 0.2 s
// every 0.1 s for 15 s, into a game with its own Heartbeat, a loop of
// task.wait(0.1) and a key handler, a key pressed every tenth frame. The
// host hands events over as the client's receive step does (only while the
// queue has room), each frame takes at least 1/60 s, and each step gets the
// time since the last. The game keeps its share of every step: Heartbeat
// runs in every frame, the waits wake within a frame of their time, and
// each key reaches its handler in the frame it was pressed. The
// server's events keep coming through too.
TEST_F(ServerQueueTest, AServerFasterThanItsHandlersLeavesTheGameItsShare)
{
    constexpr double kFlood = 15.0;
    run("Game", R"(
        local ev = Instance.new('RemoteEvent') ev.Name = 'Ev'
        ev.Parent = game:GetService('ReplicatedStorage')
        ev.OnClientEvent:Connect(function() busy(0.2) record(4) end)
        game:GetService('RunService').Heartbeat:Connect(function() record(1, time()) end)
        game:GetService('UserInputService').InputBegan:Connect(function() record(3) end)
        task.spawn(function()
            while true do
                local asked = time()
                task.wait(0.1)
                record(2, time() - asked)
            end
        end)
    )");
    const double start = now;
    double lastFrame = now;
    double nextEvent = now;
    int keys = 0;
    int frames = 0;
    double longestFrame = 0.0;
    auto count = [](int id) { return std::count_if(records.begin(), records.end(), [id](const auto& r) { return r.first == id; }); };
    while (now - start < kFlood) {
        const double frameStart = now;
        const long beats = count(1);
        if (frames % 10 == 0) {
            runtime->inputEvent(true, 1, 4, false);
            ++keys;
        }
        for (; nextEvent <= now && nextEvent - start < kFlood && !runtime->serverQueueFull(); nextEvent += 0.1)
            runtime->remoteReceived("Ev", std::string(1, '\0'), -1);
        now += 1.0 / 60.0;
        runtime->step(float(now - lastFrame));
        lastFrame = now;
        ++frames;
        longestFrame = std::max(longestFrame, now - frameStart);
        EXPECT_EQ(count(1), beats + 1) << "frame " << frames;
        EXPECT_EQ(count(3), keys) << "frame " << frames;
    }
    double longestWait = 0.0;
    for (const auto& [id, value] : records)
        if (id == 2)
            longestWait = std::max(longestWait, value);
    EXPECT_LE(longestWait, 0.1 + longestFrame + 1e-9);
    // A frame holds at most the host's time and the step's, each of which
    // may run past its end by one handler.
    EXPECT_LE(longestFrame, 2 * (0.25 + 0.2) + 1.0 / 60.0 + 1e-9);
    EXPECT_GT(count(4), long(kFlood / 0.2 / 2));
}

// The other way round: a game whose Heartbeat alone takes more than a
// step's time, every step, still hears its server: each step runs at least
// one of the server's messages, in order.
TEST_F(ServerQueueTest, AGameAlwaysBusyStillHearsItsServer)
{
    run("Game", R"(
        local ev = Instance.new('RemoteEvent') ev.Name = 'Ev'
        ev.Parent = game:GetService('ReplicatedStorage')
        ev.OnClientEvent:Connect(function(i) record(i) end)
        game:GetService('RunService').Heartbeat:Connect(function() busy(0.3) record(0) end)
    )");
    run("Busy", "busy(0.3)");
    for (int i = 1; i <= 20; ++i)
        runtime->remoteReceived("Ev", bytes({1, 3}) + doubleBytes(i), -1);
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) {
        EXPECT_LE(timedStep(1.0f / 60.0f), 0.3 + 1e-9);
        expected.push_back(0);
        expected.push_back(i);
    }
    EXPECT_EQ(recordedIds(), expected);
}

// A game whose own work comes in many small pieces, more of them every
// step than a step's time holds, beside a server whose events come in
// small pieces too: while the queue holds work the game takes half of each
// step, and the queue the rest, so neither gets by with one piece a step.
TEST_F(ServerQueueTest, AGameOfManySmallPiecesLeavesTheServerHalfOfEachStep)
{
    run("Game", R"(
        local ev = Instance.new('RemoteEvent') ev.Name = 'Ev'
        ev.Parent = game:GetService('ReplicatedStorage')
        ev.OnClientEvent:Connect(function() busy(0.02) record(1) end)
        for i = 1, 40 do
            task.spawn(function()
                while true do
                    task.wait()
                    busy(0.02)
                    record(0)
                end
            end)
        end
    )");
    run("Busy", "busy(0.3)");
    for (int i = 0; i < 200; ++i)
        runtime->remoteReceived("Ev", std::string(1, '\0'), -1);
    auto count = [](int id) { return std::count_if(records.begin(), records.end(), [id](const auto& r) { return r.first == id; }); };
    for (int i = 0; i < 10; ++i) {
        const long game = count(0), server = count(1);
        EXPECT_LE(timedStep(1.0f / 60.0f), 0.25 + 0.02 + 1e-9);
        // Half a step's time is six pieces of 0.02 s, or seven.
        EXPECT_GE(count(0) - game, 6) << "step " << i;
        EXPECT_GE(count(1) - server, 6) << "step " << i;
    }
}

// A data store's answer joins the server's queue at the start of a step,
// behind the players' events that came before it, and while the queue is
// full it waits in its future, as the server's messages wait unread.
TEST_F(ServerQueueTest, DataStoreAnswersWaitBehindWhatCameFirstAndWhileTheQueueIsFull)
{
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "a full queue" : "three events");
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.dataStoreRequest = dataStoreAnswering({true, ""});
        rebuildLoaded(callbacks, ScriptSide::Server);
        runtime->playerAdded(1, "Player", 10);
        step(1.0f / 60.0f);
        run("Game", R"(
            local ev = Instance.new('RemoteEvent') ev.Name = 'Ev'
            ev.Parent = game:GetService('ReplicatedStorage')
            ev.OnServerEvent:Connect(function(player, i) record(i) end)
            local store = game:GetService('DataStoreService'):GetDataStore('S')
            task.spawn(function() store:GetAsync('k') record(0) end)
        )");
        run("Busy", "busy(0.3)");
        const std::string one = bytes({1, 3}) + doubleBytes(1);
        for (int sent = 0; sent < 3 || (fill && !runtime->serverQueueFull()); ++sent)
            runtime->remoteReceived("Ev", one, 1);
        const size_t events = runtime->core().serverQueue.size();
        step(1.0f / 60.0f);
        std::vector<int> expected(events, 1);
        if (!fill)
            expected.push_back(0);
        EXPECT_EQ(recordedIds(), expected);
        step(1.0f / 60.0f);
        expected.resize(events);
        expected.push_back(0);
        EXPECT_EQ(recordedIds(), expected);
    }
}

} // namespace
