// The built client joined to a game server whose client scripts attack it:
// handlers and tweens made until the script heap is full, prints and errors
// meant to fill the disk, and messages sent faster than the scripts take
// them. Seen from outside, the client keeps drawing
// frames (the server keeps getting the player's state), a close request
// still ends it at once, a script sent once the memory is back still runs,
// and the log grows no faster than the scripts' allowance.
#include "client_folder.h"
#include "demo_game.h"
#include "support/child_process.h"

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
            if (frame.type == testserver::type::PLAYER_STATE) {
                std::lock_guard<std::mutex> lock(mutex);
                stateTimes.push_back(Clock::now());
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

    ClientFolder folder {true};
    testserver::TestGameServer server;
    std::unique_ptr<testserver::DemoGame> game;
    std::unique_ptr<ChildProcess> client;
    std::mutex mutex;
    std::vector<Clock::time_point> stateTimes;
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
// server is held back, the client's memory stays where it was, frames keep
// coming and a close request ends it at once.
TEST_F(ClientHostileScripts, AFloodOfEmptyEventsHoldsTheServerBackNotTheMemory)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    sendScript("Slow", slowRemote("Flood", "0.1") + "print('listening')");
    ASSERT_TRUE(logShows("[Slow] listening\n", 30s)) << folder.log();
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
        while (secondsSince(held) < 6.0) {
            mostResident = std::max(mostResident, residentKilobytes(client->pid()));
            std::this_thread::sleep_for(200ms);
        }
        sentAtLast = chunksSent;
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
// every 0.1 s for 8 s) into a game with its own Heartbeat and a loop of
// task.wait(0.1): the game keeps its share of every frame, so neither waits
// much longer than a frame however long the server's backlog grows.
TEST_F(ClientHostileScripts, AServerFasterThanItsHandlersLeavesTheGameItsShare)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    sendScript("Game", slowRemote("Busy", "0.2") + R"(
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
        task.delay(10, function()
            waiting = false
            beat:Disconnect()
            longestBeat = math.max(longestBeat, os.clock() - lastBeat)
            print(string.format("longest beat %.2f wait %.2f", longestBeat, longestWait))
        end)
        print("playing")
    )");
    ASSERT_TRUE(logShows("[Game] playing\n", 30s)) << folder.log();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 80; ++i) {
        ASSERT_TRUE(server.send(testserver::remoteEvent("Busy", std::string(1, '\0'))));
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
