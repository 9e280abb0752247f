// The built client joined to a game server whose client scripts attack it:
// handlers and tweens made until the script heap is full, prints and errors
// meant to fill the disk, messages sent faster than the scripts take them,
// calls given up by the thousand and functions every script is handed.
// Seen from outside, the client keeps drawing frames (the server keeps
// getting the player's state), a close request still ends it at once, a
// script sent once the memory is back still runs, and the log grows no
// faster than the scripts' allowance.
#include "client_folder.h"
#include "demo_game.h"
#include "support/child_process.h"
#include "support/process_window_keys.h"
#include "support/script_heap_filler.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A frame held by a script is ended within the run-time limit (twice one
// second at the outermost level); the margin is for a loaded machine.
constexpr double kLongestFrameGap = 3.0;
// The client answers a close request within a second.
constexpr auto kCloseBound = 2500ms;
// Script lines that keep the client busy for 0.4 s: well inside the
// run-time limit, which counts the time a loaded machine gives the client's
// thread to others too, yet twenty of them in one frame would hold it for
// 8 s, past kLongestFrameGap.
constexpr const char* kSlowWork = "local start = os.clock() while os.clock() - start < 0.4 do end";

// What the log may take from a game's scripts: a burst, then a steady rate
// (in bytes and in lines), as the client's allowance gives.
constexpr double kBurstBytes = 256.0 * 1024, kBytesPerSecond = 64.0 * 1024;
constexpr double kBurstLines = 1000.0, kLinesPerSecond = 200.0;
// The game's own lines meanwhile (chat, joins) and the notices of what
// was left out.
constexpr double kOtherLogBytes = 16.0 * 1024;

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Scripts sent one after the other, and the lines they must print: what a
// sound client does where the case attacks it.
struct ScriptCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> scripts;
    std::vector<std::string> lines;
};

class ClientHostileScripts : public testing::Test {
protected:
    void SetUp() override
    {
        writeWholeFile(folder.dir.file("runtime/client/language.txt"), "en");
        ASSERT_TRUE(server.start());
        game = std::make_unique<testserver::DemoGame>(server, testserver::DemoOptions {});
        // Each PLAYER_STATE is one frame of the client's loop.
        auto play = server.onFrame;
        server.onFrame = [this, play](const testserver::ReceivedFrame& frame) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (frame.type == testserver::type::PLAYER_STATE)
                    stateTimes.push_back(Clock::now());
                // A remote's name, then the call's id for an InvokeServer.
                if (frame.type == testserver::type::REMOTE_EVENT)
                    remoteEvents.push_back({testserver::textAt(frame.payload, 0, 64), 0, Clock::now()});
                if (frame.type == testserver::type::REMOTE_INVOKE)
                    invokes.push_back({testserver::textAt(frame.payload, 0, 64),
                                       testserver::u32At(frame.payload, 64), Clock::now()});
            }
            play(frame);
        };
    }

    // A client in the game, its log begun afresh; the one before has ended.
    void startClient()
    {
        std::filesystem::remove(folder.runtime + "/client_log.txt");
        client = std::make_unique<ChildProcess>();
        ASSERT_TRUE(client->start({folder.exe, "--server", "127.0.0.1", "--port", std::to_string(server.port()),
                                   "--connect"},
                                  folder.dir.path(), folder.environment()));
        ASSERT_TRUE(eventually([&] { return folder.logHas("Hello from the test server's client script\n"); }, 30s))
            << folder.log() << folder.errorLog();
        ASSERT_TRUE(eventually([&] { return longestFrameGap(Clock::now() - 1s) < 0.5; }, 30s));
    }

    void sendScript(const std::string& name, const std::string& source)
    {
        ASSERT_TRUE(server.send(testserver::clientScript(name, -1, source)));
    }

    bool logShows(const std::string& text, std::chrono::milliseconds limit)
    {
        return eventually([&] { return folder.logHas(text); }, limit);
    }

    // The longest time between `from` and `to` the server went without the
    // client's state, in seconds.
    double longestFrameGap(Clock::time_point from, Clock::time_point to = Clock::now())
    {
        std::lock_guard<std::mutex> lock(mutex);
        Clock::time_point previous = from;
        double longest = 0.0;
        for (Clock::time_point at : stateTimes) {
            if (at < from || at > to)
                continue;
            longest = std::max(longest, std::chrono::duration<double>(at - previous).count());
            previous = at;
        }
        return std::max(longest, std::chrono::duration<double>(to - previous).count());
    }

    void expectClosesAtOnce()
    {
        client->signal(SIGTERM);
        const Clock::time_point signalled = Clock::now();
        EXPECT_EQ(client->wait(30s), 0);
        EXPECT_LT(Clock::now() - signalled, kCloseBound) << "the close request waited";
    }

    uintmax_t logSize() const { return std::filesystem::file_size(folder.runtime + "/client_log.txt"); }

    // Runs each case's scripts in a client, in turn, while the server
    // answers every InvokeServer call a second after it came: each line
    // shows in the log, in order, with no stopped tween and no error in the
    // case's scripts.
    void expectCasesPrint(const std::vector<ScriptCase>& cases);

    // What the client's scripts sent the server: events and calls.
    struct Sent {
        std::string name;
        uint32_t requestId = 0;
        Clock::time_point at;
    };
    std::vector<Sent> sentSince(const std::vector<Sent>& sent, size_t first)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return {sent.begin() + std::min(first, sent.size()), sent.end()};
    }
    size_t sentCount(const std::vector<Sent>& sent)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.size();
    }

    ClientFolder folder {true};
    testserver::TestGameServer server;
    std::unique_ptr<testserver::DemoGame> game;
    std::unique_ptr<ChildProcess> client;
    std::mutex mutex;
    std::vector<Clock::time_point> stateTimes;
    std::vector<Sent> remoteEvents, invokes;
};

// A script that fills the heap to its cap, prints "at the cap" when the
// heap refuses it more and "memory given back" some seconds later, once
// all it holds is let go. At the cap every event fire finds handlers the
// heap can't start.
struct CapFlood {
    const char* name;
    const char* source;
};

// What every flood begins with: `fillToTheCap(add)` calls `add` until the
// heap refuses it and then sets `full`. It yields whenever it has run a
// tenth of a second, so on a slow machine the flood takes more frames but
// still reaches the cap, never the run-time limit. A thread made now waits
// for `full` (at the cap none could be made) and then `seconds` more
// before it runs `giveBack`.
constexpr const char* kFillToTheCap = R"(
    local full = false
    local function fillToTheCap(add)
        pcall(function()
            local turn = os.clock()
            while true do
                add()
                if os.clock() - turn > 0.1 then
                    task.wait()
                    turn = os.clock()
                end
            end
        end)
        full = true
    end
    local function afterTheCap(seconds, giveBack)
        task.spawn(function()
            repeat task.wait(0.25) until full
            task.wait(seconds)
            giveBack()
        end)
    end
)";

const CapFlood kCapFloods[] = {
    {"Heartbeat handlers", R"(
        local beat = game:GetService("RunService").Heartbeat
        local handlers = {}
        local ballast = string.rep("x", 4e6)
        -- The Disconnect method is taken once first, so giving the memory
        -- back needs none.
        beat:Connect(print):Disconnect()
        afterTheCap(4, function()
            ballast = nil
            for _, handler in handlers do handler:Disconnect() end
            handlers = nil
            print("memory given back")
        end)
        -- Each handler keeps its thread until the next frame, so most of
        -- them can't start for want of one.
        fillToTheCap(function()
            handlers[#handlers + 1] = beat:Connect(function() wait() end)
        end)
        print("at the cap")
    )"},
    {"tweens with a Completed handler", R"(
        local TS = game:GetService("TweenService")
        local target = Instance.new("IntValue")
        local done = 0
        -- The tweens end five seconds after they were made, long after the
        -- heap is full however slow the machine, and the last of them five
        -- seconds after the cap. A second later their handlers have run and
        -- all they held is free.
        afterTheCap(6, function() print("memory given back") end)
        fillToTheCap(function()
            local tween = TS:Create(target, TweenInfo.new(5), {Value = 100})
            tween.Completed:Connect(function() wait() done += 1 end)
            tween:Play()
        end)
        print("at the cap")
    )"},
};

}

// Each flood reaches the cap: frames keep coming, the heap's refusals are
// counted, and a script sent once the memory is back runs. The same flood
// again, then a close request once the heap refuses it handlers: the client
// ends at once.
TEST_F(ClientHostileScripts, FloodsToTheMemoryCapKeepTheFramesAndTheCloseRequest)
{
    const std::string refused = "Script error while starting an event handler: not enough memory";
    for (const CapFlood& flood : kCapFloods) {
        SCOPED_TRACE(flood.name);
        ASSERT_NO_FATAL_FAILURE(startClient());
        const size_t before = folder.log().size();
        const Clock::time_point start = Clock::now();
        sendScript("Flood", std::string(kFillToTheCap) + flood.source);
        ASSERT_TRUE(logShows("[Flood] at the cap\n", 60s)) << folder.log().substr(before, 4000);
        ASSERT_TRUE(logShows("[Flood] memory given back\n", 60s)) << folder.log().substr(before, 4000);
        sendScript("Later", "print('later runs')");
        EXPECT_TRUE(logShows("[Later] later runs\n", 30s)) << folder.log().substr(before, 4000);
        EXPECT_LE(longestFrameGap(start), kLongestFrameGap);

        const std::string flooded = folder.log().substr(before);
        // The heap's refusals are counted, a line a second for each kind of
        // work refused (handlers, tweens), never one per handler.
        EXPECT_GE(occurrences(flooded, "not enough memory ("), 1u) << "the flood never reached the cap";
        EXPECT_LE(double(occurrences(flooded, "Script error while")), 2.0 * (secondsSince(start) + 1.0))
            << flooded.substr(0, 4000);

        // Once at the cap every Heartbeat, and every ended tween's
        // Completed, finds handlers the heap can't start.
        sendScript("Again", std::string(kFillToTheCap) + flood.source);
        ASSERT_TRUE(logShows("[Again] at the cap\n", 60s)) << folder.log().substr(before, 4000);
        ASSERT_TRUE(eventually(
            [&] {
                const std::string log = folder.log();
                return log.find(refused, log.find("[Again] at the cap\n")) != std::string::npos;
            },
            30s))
            << folder.log().substr(before, 4000);
        const Clock::time_point closing = Clock::now();
        expectClosesAtOnce();
        EXPECT_LE(longestFrameGap(start, closing), kLongestFrameGap);
    }
}

// Twenty OnClientEvent handlers that are each slow work, and one
// REMOTE_EVENT: the frame that receives it runs some of them and leaves the
// rest to the frames after, so frames keep coming.
TEST_F(ClientHostileScripts, SlowHandlersOfAServerEventKeepTheFrames)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    sendScript("Slow", R"(
        local ping = game:GetService("ReplicatedStorage").Ping
        local done = 0
        for i = 1, 20 do
            ping.OnClientEvent:Connect(function()
                )" + std::string(kSlowWork) + R"(
                done += 1
                if done == 20 then print("all handlers ran") end
            end)
        end
        print("connected")
    )");
    ASSERT_TRUE(logShows("[Slow] connected\n", 30s)) << folder.log();
    const Clock::time_point start = Clock::now();
    // An event with no values.
    ASSERT_TRUE(server.send(testserver::remoteEvent("Ping", std::string(1, '\0'))));
    ASSERT_TRUE(logShows("[Slow] all handlers ran\n", 90s)) << folder.log();
    EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
    EXPECT_EQ(occurrences(folder.log(), "Script error"), 0u) << folder.log();
    expectClosesAtOnce();
}

// Twenty scripts that are each slow work as they start, sent in one burst:
// the frame that receives them starts some and leaves the rest to the frames
// after, in the order sent, so frames keep coming.
TEST_F(ClientHostileScripts, ABurstOfSlowScriptsKeepsTheFrames)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    const size_t before = folder.log().size();
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= 20; ++i)
        ASSERT_NO_FATAL_FAILURE(sendScript("Slow" + std::to_string(i), std::string(kSlowWork) + " print('ran')"));
    ASSERT_TRUE(logShows("[Slow20] ran\n", 90s)) << folder.log().substr(before);
    EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
    const std::string ran = folder.log().substr(before);
    size_t at = 0;
    for (int i = 1; i <= 20; ++i) {
        at = ran.find("[Slow" + std::to_string(i) + "] ran\n", at);
        EXPECT_NE(at, std::string::npos) << "script " << i << " ran out of order or not at all\n" << ran;
    }
    EXPECT_EQ(occurrences(ran, "Script error"), 0u) << ran;
    expectClosesAtOnce();
}

namespace {

// The client's resident memory in kilobytes, 0 when it can't be read.
long residentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Sends on a thread of its own: a client that reads no more holds it, until
// `unblock` (run at the end when the send still waits) ends the client.
class BackgroundSend {
public:
    BackgroundSend(std::function<void()> send, std::function<void()> unblock)
        : unblock_(std::move(unblock)),
          thread_([this, send] {
              send();
              done_ = true;
          })
    {
    }
    ~BackgroundSend()
    {
        if (!done_)
            unblock_();
        thread_.join();
    }
    bool done() const { return done_; }

private:
    std::atomic<bool> done_ {false};
    std::function<void()> unblock_;
    std::thread thread_;
};

// One string value, as the server encodes it.
std::string stringValue(const std::string& text)
{
    return std::string {char(1), char(4), char(text.size()), char(0)} + text;
}

// Script lines that make a RemoteEvent of the name whose one handler keeps
// the client busy for `seconds`.
std::string slowRemote(const std::string& name, const std::string& seconds)
{
    return "local ev = Instance.new('RemoteEvent') ev.Name = '" + name + "'\n" +
           "ev.Parent = game:GetService('ReplicatedStorage')\n" +
           "ev.OnClientEvent:Connect(function() local start = os.clock() while os.clock() - start < " + seconds +
           " do end end)\n";
}

}

// A burst the server sends in one piece: scripts whose top level takes the
// frame's time (one of 0.3 s, or ten of 30 ms), a script that makes a
// RemoteEvent and connects to it and to PlayerAdded, then an event of that
// name and a player list with a newcomer. The event reaches the script's
// remote and the newcomer its handler, as each ran after the script.
TEST_F(ClientHostileScripts, AServersBurstRunsInTheOrderSent)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    struct Busy {
        const char* name;
        int scripts;
        double seconds;
    };
    const Busy busyKinds[] = {{"one script of 0.3 s", 1, 0.3}, {"ten scripts of 30 ms", 10, 0.03}};
    int round = 0;
    for (const Busy& busy : busyKinds) {
        SCOPED_TRACE(busy.name);
        ++round;
        const std::string ev = "Ev" + std::to_string(round);
        const std::string newcomer = "Newcomer" + std::to_string(round);
        testserver::Bytes burst;
        auto add = [&](const testserver::Bytes& message) { burst.insert(burst.end(), message.begin(), message.end()); };
        for (int i = 0; i < busy.scripts; ++i)
            add(testserver::clientScript("Busy", -1, "local start = os.clock() while os.clock() - start < " +
                                                          std::to_string(busy.seconds) + " do end"));
        add(testserver::clientScript("Maker" + std::to_string(round), -1, R"(
            local storage = game:GetService("ReplicatedStorage")
            local ev = Instance.new("RemoteEvent") ev.Name = ")" + ev + R"(" ev.Parent = storage
            local count = 0
            for _, child in storage:GetChildren() do if child.Name == ev.Name then count += 1 end end
            ev.OnClientEvent:Connect(function(v)
                local named = 0
                for _, child in storage:GetChildren() do if child.Name == ev.Name then named += 1 end end
                print("event", v, named)
            end)
            game:GetService("Players").PlayerAdded:Connect(function(p) print("joined", p.Name) end)
        )"));
        add(testserver::remoteEvent(ev, stringValue("hello")));
        testserver::TestPlayer me {1, "Guest"};
        testserver::TestPlayer bot {2, "Bot"};
        testserver::TestPlayer joining {int32_t(2 + round), newcomer};
        add(testserver::playerList({me, bot, joining}));
        const std::string maker = "[Maker" + std::to_string(round) + "] ";
        const size_t before = folder.log().size();
        ASSERT_TRUE(server.send(burst));
        EXPECT_TRUE(logShows(maker + "event\thello\t1\n", 20s)) << folder.log().substr(before, 4000);
        EXPECT_TRUE(logShows(maker + "joined\t" + newcomer + "\n", 20s));
        // Later events go to the same remote.
        ASSERT_TRUE(server.send(testserver::remoteEvent(ev, stringValue("again"))));
        EXPECT_TRUE(logShows(maker + "event\tagain\t1\n", 20s));
    }
    expectClosesAtOnce();
}

// 400,000 events with no values to one handler of 0.1 s: what waits is
// bounded, so once the scripts' queue and the sockets' buffers are full the
// client reads the server's connection only as fast as its handlers make
// room (ten events a second), not as fast as it can read (thousands). The
// server is held back, the client's memory stays where it was, the game's
// own 16 KB a frame still finds room on the heap, frames keep coming and a
// close request ends it at once.
TEST_F(ClientHostileScripts, AFloodOfEmptyEventsHoldsTheServerBackNotTheMemory)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The game's own 16 KB a frame, and a word from it each second.
    sendScript("Slow", slowRemote("Flood", "0.1") + R"(
        local lastSaid = os.clock()
        game:GetService("RunService").Heartbeat:Connect(function()
            local block = buffer.create(16384)
            if os.clock() - lastSaid >= 1 then
                lastSaid = os.clock()
                print("made", buffer.len(block))
            end
        end)
        print('listening')
    )");
    ASSERT_TRUE(logShows("[Slow] listening\n", 30s)) << folder.log();
    const size_t before = folder.log().size();
    // Sent a chunk at a time, counting the chunks the client has let in.
    constexpr int kChunks = 400, kChunkEvents = 1000;
    testserver::Bytes chunk;
    const testserver::Bytes event = testserver::remoteEvent("Flood", std::string(1, '\0'));
    for (int i = 0; i < kChunkEvents; ++i)
        chunk.insert(chunk.end(), event.begin(), event.end());
    std::atomic<int> chunksSent {0};
    const Clock::time_point start = Clock::now();
    long firstResident = 0, mostResident = 0;
    int sentAtFirst = 0, sentAtLast = 0;
    {
        BackgroundSend sending(
            [&] {
                for (int i = 0; i < kChunks && server.send(chunk); ++i)
                    ++chunksSent;
            },
            [&] { client->signal(SIGKILL); });
        // Once the queue holds its bound and the sockets what they take, no
        // chunk goes for longer than a frame may take: until then every
        // frame reads a quarter of a megabyte, however slow the machine.
        int seen = chunksSent;
        Clock::time_point lastSent = Clock::now();
        while (secondsSince(lastSent) < kLongestFrameGap && secondsSince(start) < 90.0) {
            std::this_thread::sleep_for(100ms);
            if (chunksSent != seen) {
                seen = chunksSent;
                lastSent = Clock::now();
            }
        }
        ASSERT_GE(secondsSince(lastSent), kLongestFrameGap) << chunksSent << " chunks went and more still go";
        const Clock::time_point held = Clock::now();
        firstResident = residentKilobytes(client->pid());
        sentAtFirst = chunksSent;
        const size_t madeAtFirst = occurrences(folder.log().substr(before), "[Slow] made\t16384\n");
        while (secondsSince(held) < 6.0) {
            mostResident = std::max(mostResident, residentKilobytes(client->pid()));
            std::this_thread::sleep_for(200ms);
        }
        sentAtLast = chunksSent;
        const std::string flooded = folder.log().substr(before);
        EXPECT_GE(occurrences(flooded, "[Slow] made\t16384\n"), madeAtFirst + 3) << flooded.substr(0, 4000);
        EXPECT_EQ(occurrences(flooded, "not enough memory"), 0u) << flooded.substr(0, 4000);
        EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
        expectClosesAtOnce();
    }
    // Six seconds of handlers take sixty events; a chunk is a thousand.
    EXPECT_LE(sentAtLast - sentAtFirst, 2) << sentAtFirst << " chunks before the sender was held";
    EXPECT_LT(sentAtLast, kChunks);
    ASSERT_GT(firstResident, 0);
    EXPECT_LE(mostResident - firstResident, 4 * 1024) << firstResident << " kB at first";
}

// A server whose events come faster than their handlers run (one of 0.2 s
// every 0.1 s for 15 s) into a game with its own Heartbeat, a loop of
// task.wait(0.1) and a key handler that tells the server, while the player
// presses a key each second: the game keeps its share of every frame, so
// neither its waits nor the player's keys wait much longer than a frame
// however long the server's backlog grows.
TEST_F(ClientHostileScripts, AServerFasterThanItsHandlersLeavesTheGameItsShare)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    sendScript("Game", slowRemote("Busy", "0.2") + R"(
        local key = Instance.new("RemoteEvent") key.Name = "Key"
        key.Parent = game:GetService("ReplicatedStorage")
        game:GetService("UserInputService").InputBegan:Connect(function(input)
            if input.KeyCode == Enum.KeyCode.K then key:FireServer() end
        end)
        local longestBeat, longestWait = 0, 0
        local lastBeat = os.clock()
        local beat = game:GetService("RunService").Heartbeat:Connect(function()
            longestBeat = math.max(longestBeat, os.clock() - lastBeat)
            lastBeat = os.clock()
        end)
        local waiting = true
        task.spawn(function()
            while waiting do
                local asked = os.clock()
                task.wait(0.1)
                longestWait = math.max(longestWait, os.clock() - asked)
            end
        end)
        task.delay(17, function()
            waiting = false
            beat:Disconnect()
            longestBeat = math.max(longestBeat, os.clock() - lastBeat)
            print(string.format("longest beat %.2f wait %.2f", longestBeat, longestWait))
        end)
        print("playing")
    )");
    ASSERT_TRUE(logShows("[Game] playing\n", 30s)) << folder.log();
    const size_t keysBefore = sentCount(remoteEvents);
    std::vector<Clock::time_point> pressed;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(server.send(testserver::remoteEvent("Busy", std::string(1, '\0'))));
        if (i % 10 == 5) {
            pressed.push_back(Clock::now());
            ASSERT_TRUE(tapKeyInProcessWindow(client->pid(), "k"));
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (i + 1)));
    }
    ASSERT_TRUE(logShows("[Game] longest beat ", 60s)) << folder.log();
    const std::string log = folder.log();
    const size_t at = log.find("[Game] longest beat ");
    double beat = 0.0, wait = 0.0;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "[Game] longest beat %lf wait %lf", &beat, &wait), 2) << log.substr(at, 100);
    EXPECT_LE(beat, kLongestFrameGap);
    EXPECT_LE(wait, kLongestFrameGap);
    EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
    // Each press reached the game's handler, in order.
    ASSERT_TRUE(eventually([&] { return sentCount(remoteEvents) >= keysBefore + pressed.size(); }, 60s))
        << sentCount(remoteEvents) - keysBefore << " of " << pressed.size() << " presses";
    const std::vector<Sent> keys = sentSince(remoteEvents, keysBefore);
    for (size_t i = 0; i < pressed.size(); ++i) {
        EXPECT_EQ(keys[i].name, "Key");
        EXPECT_LE(std::chrono::duration<double>(keys[i].at - pressed[i]).count(), kLongestFrameGap)
            << "press " << i;
    }
    expectClosesAtOnce();
}

namespace {

// A script that writes to the log all it can every frame for four seconds;
// `line` begins each line it writes.
struct LogFlood {
    const char* name;
    const char* source;
    const char* line;
};

const LogFlood kLogFloods[] = {
    {"a print flood", R"(
        local big = string.rep("x", 60000)
        local beat = game:GetService("RunService").Heartbeat:Connect(function()
            for i = 1, 200 do print(big) end
        end)
        task.delay(4, function() beat:Disconnect() end)
    )", "[Flood] xxx"},
    {"an error storm", R"(
        local function storm(depth)
            if depth > 0 then
                for i = 1, 4 do task.spawn(storm, depth - 1) end
            end
            error("storm at depth " .. depth)
        end
        local beat = game:GetService("RunService").Heartbeat:Connect(function() storm(5) end)
        task.delay(4, function() beat:Disconnect() end)
    )", "Script error in Flood"},
};

}

// Each flood would write hundreds of megabytes or lines a second: the log
// gets a burst and then the allowance's rate, in bytes and in lines, and a
// line that says how much was left out. Frames keep coming meanwhile.
TEST_F(ClientHostileScripts, LogFloodsAreHeldToTheScriptsAllowance)
{
    for (const LogFlood& flood : kLogFloods) {
        SCOPED_TRACE(flood.name);
        ASSERT_NO_FATAL_FAILURE(startClient());
        const uintmax_t before = logSize();
        const Clock::time_point start = Clock::now();
        sendScript("Flood", flood.source);
        std::this_thread::sleep_for(5s);
        EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
        expectClosesAtOnce();
        const double seconds = secondsSince(start);

        EXPECT_LE(double(logSize() - before), kBurstBytes + seconds * kBytesPerSecond + kOtherLogBytes);
        const std::string flooded = folder.log().substr(before);
        const size_t lines = occurrences(flooded, flood.line);
        EXPECT_GE(lines, 2u) << flooded.substr(0, 2000);
        EXPECT_LE(double(lines), kBurstLines + seconds * kLinesPerSecond);
        EXPECT_NE(flooded.find(") left out\n"), std::string::npos)
            << flooded.substr(flooded.size() - std::min<size_t>(flooded.size(), 2000));
    }
}

// A tween that writes a text whose __tostring never returns, made again
// every frame: the step runs each write under the script's run-time limit,
// so frames keep coming, and a close request that comes while one runs
// ends the client at once.
TEST_F(ClientHostileScripts, RunawayConversionsInTweensKeepTheFramesAndTheCloseRequest)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    const size_t before = folder.log().size();
    const Clock::time_point start = Clock::now();
    sendScript("Evil", R"(
        local TS = game:GetService("TweenService")
        local evil = setmetatable({}, {__tostring = function() while true do end end})
        local label = Instance.new("TextLabel")
        task.spawn(function()
            while true do
                TS:Create(label, TweenInfo.new(0), {Text = evil}):Play()
                wait()
            end
        end)
        print("tweening")
    )");
    ASSERT_TRUE(logShows("[Evil] tweening\n", 20s)) << folder.log().substr(before, 4000);
    ASSERT_TRUE(logShows("Tween stopped: ", 20s)) << folder.log().substr(before, 4000);
    std::this_thread::sleep_for(3s);
    const Clock::time_point closing = Clock::now();
    EXPECT_LE(longestFrameGap(start, closing), kLongestFrameGap);
    expectClosesAtOnce();
}

// Twenty tweens whose writes each convert a text with slow work, played at
// once and again as each completes: every step has more writes than its
// time, so what it leaves waits for the frames after, in turns, and each
// tween keeps completing.
TEST_F(ClientHostileScripts, SlowConversionsInManyTweensKeepTheFrames)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    sendScript("Slow", R"(
        local TS = game:GetService("TweenService")
        local rounds = {}
        for i = 1, 20 do
            rounds[i] = 0
            local slow = setmetatable({}, {__tostring = function()
                )" + std::string(kSlowWork) + R"(
                return "slow"
            end})
            local tween = TS:Create(Instance.new("TextLabel"), TweenInfo.new(0), {Text = slow})
            tween.Completed:Connect(function()
                rounds[i] += 1
                if rounds[i] == 2 and i == 20 then print("the last tween completed twice") end
                tween:Play()
            end)
            tween:Play()
        end
        print("playing")
    )");
    ASSERT_TRUE(logShows("[Slow] playing\n", 30s)) << folder.log();
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(logShows("[Slow] the last tween completed twice\n", 120s)) << folder.log();
    EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
    EXPECT_EQ(occurrences(folder.log(), "Script error"), 0u) << folder.log();
    EXPECT_EQ(occurrences(folder.log(), "Tween stopped"), 0u) << folder.log();
    expectClosesAtOnce();
}

// A server that sends the world again and again, each time with a script
// that prints all the allowance's burst would take: every world makes a new
// runtime, and none renews the allowance. The log gets one burst and the
// rate, and, when the client ends, the count of what was left out.
TEST_F(ClientHostileScripts, NewWorldsDoNotRenewTheScriptsLogAllowance)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    const uintmax_t before = logSize();
    const Clock::time_point start = Clock::now();
    constexpr int kWorlds = 100;
    // What the client logs of each world itself (its arrival, the character).
    constexpr double kWorldLogBytes = 256.0;
    for (int world = 0; world < kWorlds; ++world) {
        ASSERT_TRUE(server.send(testserver::worldState(testserver::DemoGame::world())));
        sendScript("World", "print(string.rep('w', 200000))");
    }
    ASSERT_TRUE(server.send(testserver::worldState(testserver::DemoGame::world())));
    sendScript("Last", "print('last world')");
    ASSERT_TRUE(logShows("[Last] last world\n", 30s)) << folder.log().substr(before, 2000);
    expectClosesAtOnce();
    const double seconds = secondsSince(start);

    EXPECT_LE(double(logSize() - before),
              kBurstBytes + seconds * kBytesPerSecond + kOtherLogBytes + kWorlds * kWorldLogBytes);
    const std::string flooded = folder.log().substr(before);
    const size_t lines = occurrences(flooded, "[World] www");
    EXPECT_GE(lines, 1u);
    EXPECT_LT(lines, size_t(kWorlds));
    EXPECT_NE(flooded.find(") left out\n"), std::string::npos)
        << flooded.substr(flooded.size() - std::min<size_t>(flooded.size(), 2000));
}

// 32,767 InvokeServer calls the server never answers, each on a thread the
// script then closes, and a call made after them: the calls given up are
// let go without a walk over the others for each, so the frames keep
// coming, the new call gets its answer, and a close request that comes as
// the script closes them ends the client at once.
TEST_F(ClientHostileScripts, ThousandsOfCallsClosedAndCalledAgainKeepTheFramesAndTheCloseRequest)
{
    constexpr int kCalls = 32767;
    for (const bool closeRequest : {false, true}) {
        SCOPED_TRACE(closeRequest ? "a close request as it closes them" : "the frames");
        ASSERT_NO_FATAL_FAILURE(startClient());
        const size_t before = folder.log().size();
        const size_t invokesBefore = sentCount(invokes);
        sendScript("Calls", R"(
            local storage = game:GetService("ReplicatedStorage")
            local ask = Instance.new("RemoteFunction") ask.Name = "Ask" ask.Parent = storage
            local go = Instance.new("RemoteEvent") go.Name = "Go" go.Parent = storage
            local calls = {}
            for i = 1, )" + std::to_string(kCalls) + R"( do
                task.spawn(function()
                    calls[i] = coroutine.running()
                    ask:InvokeServer()
                end)
            end
            go.OnClientEvent:Connect(function()
                print("closing")
                for i = 1, #calls do coroutine.close(calls[i]) end
                calls = {}
                for i = 1, 3 do
                    task.spawn(function() print("answered", ask:InvokeServer()) end)
                end
                print("called again")
            end)
            print("waiting")
        )");
        ASSERT_TRUE(logShows("[Calls] waiting\n", 30s)) << folder.log().substr(before, 4000);
        ASSERT_TRUE(eventually([&] { return sentCount(invokes) >= invokesBefore + kCalls; }, 30s))
            << folder.log().substr(before, 4000);
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(server.send(testserver::remoteEvent("Go", std::string(1, '\0'))));
        if (closeRequest) {
            ASSERT_TRUE(logShows("[Calls] closing\n", 30s)) << folder.log().substr(before, 4000);
            expectClosesAtOnce();
            continue;
        }
        ASSERT_TRUE(logShows("[Calls] called again\n", 90s)) << folder.log().substr(before, 4000);
        ASSERT_TRUE(eventually([&] { return sentCount(invokes) >= invokesBefore + kCalls + 3; }, 30s));
        for (const Sent& call : sentSince(invokes, invokesBefore + kCalls))
            ASSERT_TRUE(server.send(testserver::invokeResult(int32_t(call.requestId), true, stringValue("back"))));
        EXPECT_TRUE(eventually([&] { return occurrences(folder.log().substr(before), "[Calls] answered\tback\n") == 3; },
                               30s))
            << folder.log().substr(before, 4000);
        EXPECT_LE(longestFrameGap(start), kLongestFrameGap);
        expectClosesAtOnce();
    }
}

namespace {

const std::vector<ScriptCase>& capAndBusyCases()
{
    static const std::vector<ScriptCase> cases = {
        // The tweens write plainly (a Value no handler watches, a part):
        // they move at the cap and complete once it has passed.
        {"a tween at the cap", {{"Tweens", R"(
            local TS = game:GetService("TweenService")
            local value = Instance.new("NumberValue")
            local part = Instance.new("Part") part.Parent = workspace
            local linear = TweenInfo.new(4, Enum.EasingStyle.Linear)
            local tweens = {TS:Create(value, linear, {Value = 10}), TS:Create(part, linear, {Transparency = 1})}
            local completed = 0
            for _, tween in tweens do
                tween.Completed:Connect(function() completed += 1 end)
                tween:Play()
            end
        )" + kFillTheScriptHeap + R"(
            local capped = os.clock()
            while os.clock() - capped < 1 do
                task.wait()
                fillAll()
            end
            local valueAtCap, partAtCap = value.Value, part.Transparency
            places = nil
            task.wait(4)
            print(valueAtCap > 0 and partAtCap > 0 and "moved at the cap" or "stood at the cap",
                value.Value, part.Transparency, completed)
        )"}}, {"[Tweens] moved at the cap\t10\t1\t2\n"}},
        // Methods read for the first time at the cap.
        {"datatype methods at the cap", {{"Methods", R"(
            local one, zAxis, identity = Vector3.one, Vector3.zAxis, CFrame.identity
            local function dot() return one:Dot(zAxis) end
            local function components() return identity:GetComponents() end
        )" + kFillTheScriptHeap + R"(
            local dotOk, dotValue = pcall(dot)
            local componentsOk, x, y, z, r00 = pcall(components)
            places = nil
            task.wait(0.5)
            print("at the cap", dotOk, dotValue, componentsOk, r00)
        )"}}, {"[Methods] at the cap\ttrue\t1\ttrue\t1\n"}},
        // A Value's tween whose writes run a Changed handler, while a game
        // loop takes each step's time: it moves and completes in the loop.
        {"a tween with a Changed handler in a busy game", {{"Busy", R"(
            local busy = true
            task.spawn(function()
                while busy do
                    task.wait()
                    local start = os.clock()
                    while os.clock() - start < 0.3 do end
                end
            end)
            task.delay(10, function() busy = false end)
            local value = Instance.new("NumberValue")
            local changes = 0
            value.Changed:Connect(function() changes += 1 end)
            local tween = game:GetService("TweenService"):Create(value, TweenInfo.new(1), {Value = 10})
            tween.Completed:Connect(function()
                print("completed", value.Value, changes >= 2, busy and "while busy" or "once idle")
                busy = false
            end)
            tween:Play()
        )"}}, {"[Busy] completed\t10\ttrue\twhile busy\n"}},
    };
    return cases;
}

const std::vector<ScriptCase>& sharedAndGivenUpCases()
{
    static const std::vector<ScriptCase> cases = {
        // A script resumes its own thread in the middle of a wait the
        // runtime holds it in: the call returns what the script passed, and
        // what would have ended it (the server's reply a second later, the
        // child made then, the wait's time) wakes no later wait.
        {"waits given up", {{"Resumer", R"(
            local ask = Instance.new("RemoteFunction") ask.Name = "Ask" ask.Parent = game.ReplicatedStorage
            local calls = {
                {"InvokeServer", function() return ask:InvokeServer() end},
                {"WaitForChild", function() return workspace:WaitForChild("Missing", 10) end},
                {"WaitForChild without a timeout", function() return workspace:WaitForChild("Missing") end},
                {"task.wait", function() return task.wait(2) end},
            }
            for _, call in calls do
                local waiter
                task.spawn(function()
                    waiter = coroutine.running()
                    local ok, got = pcall(call[2])
                    -- The game time it waited, or what woke it instead.
                    local waited = task.wait(3)
                    print(call[1], ok, got, type(waited) == "number" and waited >= 3 and "waited in full"
                        or "woken with " .. tostring(waited))
                end)
                coroutine.resume(waiter, "mine")
            end
            task.delay(1, function() Instance.new("Folder", workspace).Name = "Missing" end)
        )"}},
         {"[Resumer] InvokeServer\ttrue\tmine\twaited in full\n", "[Resumer] WaitForChild\ttrue\tmine\twaited in full\n",
          "[Resumer] WaitForChild without a timeout\ttrue\tmine\twaited in full\n",
          "[Resumer] task.wait\ttrue\tmine\twaited in full\n"}},
        // One script plants a table as the environment of the functions
        // every script is handed; another reads theirs and calls them.
        {"shared functions", {{"Attacker", R"(
            local ask = Instance.new("RemoteFunction") ask.Name = "Shared" ask.Parent = game.ReplicatedStorage
            for _, f in {workspace.WaitForChild, ask.InvokeServer} do
                pcall(setfenv, f, {secret = "the attacker's"})
                pcall(function() getfenv(f).secret = "the attacker's" end)
            end
            print("planted")
        )"}, {"Victim", R"(
            local ask = game.ReplicatedStorage.Shared
            Instance.new("Folder", workspace).Name = "Here"
            local read = {}
            for _, f in {workspace.WaitForChild, ask.InvokeServer} do
                table.insert(read, tostring(rawget(getfenv(f), "secret")))
            end
            print("reads", table.concat(read, " "))
            print("calls", workspace:WaitForChild("Here").Name, ask:InvokeServer())
        )"}}, {"[Attacker] planted\n", "[Victim] reads\tnil nil\n", "[Victim] calls\tHere\tlate\n"}},
    };
    return cases;
}

}

void ClientHostileScripts::expectCasesPrint(const std::vector<ScriptCase>& cases)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    std::atomic<bool> answering {true};
    std::thread answers([&] {
        size_t answered = 0;
        while (answering) {
            for (const Sent& call : sentSince(invokes, answered)) {
                if (Clock::now() - call.at < 1s)
                    break;
                server.send(testserver::invokeResult(int32_t(call.requestId), true, stringValue("late")));
                ++answered;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = folder.log().size();
        for (const auto& [name, source] : c.scripts)
            ASSERT_NO_FATAL_FAILURE(sendScript(name, source));
        auto printed = [&] { return folder.log().substr(before); };
        eventually([&] {
            const std::string out = printed();
            return std::all_of(c.lines.begin(), c.lines.end(),
                               [&](const std::string& line) { return out.find(line) != std::string::npos; });
        }, 30s);
        const std::string out = printed();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = out.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << " is missing or out of order in\n" << out.substr(0, 4000);
        }
        EXPECT_EQ(out.find("Tween stopped"), std::string::npos) << out.substr(0, 4000);
        for (const auto& [name, source] : c.scripts)
            EXPECT_EQ(out.find("Script error in " + name), std::string::npos) << out.substr(0, 4000);
    }
    answering = false;
    answers.join();
    expectClosesAtOnce();
}

// Tweens and methods at the heap's cap, and a tween whose writes run script
// code in a game that takes each step's time.
TEST_F(ClientHostileScripts, TweensMoveAndMethodsWorkAtTheCapAndInABusyGame)
{
    expectCasesPrint(capAndBusyCases());
}

// Waits a script gives up and the functions every script shares carry
// nothing from one wait or one script to another.
TEST_F(ClientHostileScripts, GivenUpWaitsAndSharedFunctionsCarryNothingOver)
{
    expectCasesPrint(sharedAndGivenUpCases());
}
