// The receive step against the loopback test server: how much one frame
// reads, in what order its messages are handled, and where it stops.
#include "session_fixture.h"

#include "demo_game.h"

#include "script/runtime_core.h"
#include "script/script_runtime.h"
#include "script/script_scheduler.h"
#include "session/chat.h"
#include "session/game_connection.h"
#include "session/game_frame_steps.h"
#include "session/receive_messages.h"
#include "session/session_state.h"

#include <lua.h>
#include <lualib.h>
#include <sys/ioctl.h>
#include <thread>

using namespace std::chrono_literals;
namespace ts = testserver;

namespace {

constexpr size_t kChatFrameBytes = 5 + 292;

class ReceiveTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        connectClient();
    }

    // `count` chat lines "line 0", "line 1", ... as one send, then `after`;
    // returns once all of it waits in the client's socket, so that what one
    // frame handles depends on the client alone.
    void sendBurst(size_t count, const ts::Bytes& after = {})
    {
        ts::Bytes burst;
        for (size_t i = 0; i < count; ++i) {
            ts::Bytes frame = ts::chat(2, "Bot", "line " + std::to_string(i));
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
        burst.insert(burst.end(), after.begin(), after.end());
        ASSERT_TRUE(server.send(burst));
        auto deadline = std::chrono::steady_clock::now() + 5s;
        int waiting = 0;
        while (::ioctl(sessionState.connection.gameSocket, FIONREAD, &waiting) == 0
               && size_t(waiting) < burst.size()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << waiting << " of " << burst.size() << " bytes came";
            std::this_thread::sleep_for(1ms);
        }
    }

    // The burst's lines in the chat log, in the order they were added.
    static std::vector<std::string> burstLines()
    {
        std::vector<std::string> lines;
        for (const ChatLine& line : sessionState.chatLog) {
            if (line.text.rfind("line ", 0) == 0)
                lines.push_back(line.text);
        }
        return lines;
    }

    static std::vector<std::string> expectedLines(size_t count)
    {
        std::vector<std::string> lines;
        for (size_t i = 0; i < count; ++i)
            lines.push_back("line " + std::to_string(i));
        return lines;
    }

    void runOneFrame()
    {
        clockSeconds += kFrameStep;
        runGameFrameSteps(kFrameStep, CharacterInput {});
    }
};

}

// More than one read's worth of messages waiting: one frame handles them all,
// in order.
TEST_F(ReceiveTest, EverythingWaitingIsHandledInOneFrame)
{
    constexpr size_t kLines = 40; // about 12 KB, well past one 4 KB read
    static_assert(kLines < kChatLogLines);
    sendBurst(kLines);
    runOneFrame();
    EXPECT_EQ(burstLines(), expectedLines(kLines));
    EXPECT_TRUE(sessionState.connection.connected);
    EXPECT_TRUE(sessionState.connection.receiveBuffer.empty());
}

// An unreadable message at the end of a large burst: every message before it
// is handled in that frame, then the connection ends.
TEST_F(ReceiveTest, UnreadableMessageAfterALargeBurstEndsTheConnectionAfterIt)
{
    constexpr size_t kLines = 40;
    sendBurst(kLines, ts::rawFrame(30, 0, {}));
    runOneFrame();
    EXPECT_EQ(burstLines(), expectedLines(kLines));
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.disconnectMessage, "The server sent data this client could not read.");
    EXPECT_TRUE(sessionState.connection.receiveBuffer.empty());
}

// A kick in the middle of a large burst ends the connection there: nothing
// after it is handled, in that frame or later.
TEST_F(ReceiveTest, KickInALargeBurstDropsEverythingAfterIt)
{
    ts::Bytes after = ts::kick("Flooding.");
    ts::Bytes late = ts::chat(2, "Bot", "line after the kick");
    after.insert(after.end(), late.begin(), late.end());
    sendBurst(30, after);
    runOneFrame();
    EXPECT_EQ(burstLines(), expectedLines(30));
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.disconnectMessage, "Removed from the game: Flooding.");
    settle(5);
    EXPECT_FALSE(chatHas("line after the kick"));
}

// One frame reads no more than its budget: a burst larger than that takes
// more frames, the message the budget cut through waits for the next one,
// and the order holds across frames.
TEST_F(ReceiveTest, BurstLargerThanTheBudgetTakesMoreThanOneFrame)
{
    constexpr size_t kLines = 40;
    constexpr size_t kBudget = 15 * kChatFrameBytes + 100; // ends inside the 16th line
    sendBurst(kLines);

    receiveGameMessages(kBudget);
    EXPECT_EQ(burstLines(), expectedLines(15));
    EXPECT_EQ(sessionState.connection.receiveBuffer.size(), 100u);
    receiveGameMessages(kBudget);
    EXPECT_EQ(burstLines(), expectedLines(30));
    receiveGameMessages(kBudget);
    EXPECT_EQ(burstLines(), expectedLines(kLines));
    EXPECT_TRUE(sessionState.connection.receiveBuffer.empty());
    EXPECT_TRUE(sessionState.connection.connected);
}

namespace {

// The clock the session's scripts run on, and how long a call of the
// scripts' global handled() takes on it; it counts the calls.
double* scriptClock = nullptr;
double handlerSeconds = 0.0;
size_t handledCount = 0;

int handled(lua_State*)
{
    *scriptClock += handlerSeconds;
    ++handledCount;
    return 0;
}

} // namespace

// While the scripts' queue of the server's messages is full, the client
// neither handles nor reads anything more: a chat line sent after a flood
// of remote events with slow handlers waits behind them and the rest of the
// flood waits on the connection, however long the queue takes to drain.
// Once it has room, everything comes, in the order sent.
TEST_F(ReceiveTest, AFullScriptQueueHoldsBackWhatComesAfterItAndReadsNoMore)
{
    joinDemoWorld();
    ScriptRuntime& runtime = *sessionState.game.scriptRuntime;
    scriptClock = &clockSeconds;
    handlerSeconds = 0.05;
    handledCount = 0;
    lua_State* L = runtime.core().luaState;
    lua_setreadonly(L, LUA_GLOBALSINDEX, false);
    lua_pushcfunction(L, handled, "handled");
    lua_setglobal(L, "handled");
    lua_setreadonly(L, LUA_GLOBALSINDEX, true);
    runtime.addScript({"Slow", -1, R"(
        local ping = Instance.new('RemoteEvent') ping.Name = 'Ping'
        ping.Parent = game:GetService('ReplicatedStorage')
        ping.OnClientEvent:Connect(handled)
    )", true});

    // More empty events than the queue holds, then the chat line.
    constexpr size_t kEvents = 40000;
    ts::Bytes flood;
    for (size_t i = 0; i < kEvents; ++i) {
        ts::Bytes event = ts::remoteEvent("Ping", std::string(1, '\0'));
        flood.insert(flood.end(), event.begin(), event.end());
    }
    ts::Bytes line = ts::chat(2, "Bot", "after the flood");
    flood.insert(flood.end(), line.begin(), line.end());
    // A failed check leaves the sender blocked on a client that reads no
    // more: closing the connection lets it end.
    struct Sender {
        std::thread thread;
        ~Sender()
        {
            if (thread.joinable()) {
                closeGameConnection();
                thread.join();
            }
        }
    } sender {std::thread([&] { server.send(flood); })};

    // Each frame's step makes a little room (a few events), which the next
    // frame's receive step fills again.
    const ServerQueue& queue = runtime.core().serverQueue;
    auto atItsBound = [&] { return queue.bytes() + 16 * 1024 >= kServerQueueLimitBytes; };
    ASSERT_TRUE(stepUntil(atItsBound));
    for (int frame = 0; frame < 20; ++frame) {
        runOneFrame();
        ASSERT_TRUE(atItsBound());
        EXPECT_FALSE(chatHas("after the flood"));
        EXPECT_LE(sessionState.connection.receiveBuffer.size(), kReceiveChunk + 5 + 65536);
        std::this_thread::sleep_for(1ms);
    }
    int unread = 0;
    ASSERT_EQ(::ioctl(sessionState.connection.gameSocket, FIONREAD, &unread), 0);
    EXPECT_GT(unread, 0);
    EXPECT_LT(handledCount + queue.size(), kEvents);

    // Handlers that take no time let the queue drain; the chat line comes
    // once every event before it has joined the queue.
    handlerSeconds = 0.0;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!chatHas("after the flood") && std::chrono::steady_clock::now() < deadline) {
        runOneFrame();
        std::this_thread::sleep_for(1ms);
    }
    sender.thread.join();
    ASSERT_TRUE(chatHas("after the flood"));
    EXPECT_EQ(handledCount + queue.size(), kEvents);
    runOneFrame();
    EXPECT_EQ(handledCount, kEvents);
    EXPECT_TRUE(sessionState.connection.connected);
}


// The scripts' queue drains only in their steps, which a frame runs only
// while the local character is there: without one, a full queue would hold
// back for ever what could end that state, a new world with a character or
// a kick. So the client reads on: what comes for the scripts waits in the
// queue, and the next world starts with a new, empty one.
TEST_F(ReceiveTest, AFullScriptQueueHoldsNothingBackWhileTheScriptsAreNotStepped)
{
    joinDemoWorld();
    ScriptRuntime& runtime = *sessionState.game.scriptRuntime;
    // The frame's time for the host is used: what comes waits in the queue.
    *runtime.core().hostFireSeconds = kStepScriptBudgetSeconds;
    while (!runtime.serverQueueFull())
        runtime.remoteReceived("Ping", std::string(1, '\0'), -1);
    sessionState.localCharacter.reset();

    ASSERT_TRUE(server.send(ts::remoteEvent("Ping", std::string(1, '\0'))));
    ASSERT_TRUE(server.send(ts::chat(2, "Bot", "after the flood")));
    ASSERT_TRUE(stepUntil([this] { return chatHas("after the flood"); }));
    ASSERT_TRUE(server.send(ts::worldState(ts::DemoGame::world())));
    ASSERT_TRUE(stepUntil([] { return sessionState.localCharacter != nullptr; }));
    ASSERT_TRUE(sessionState.game.scriptRuntime);
    EXPECT_FALSE(sessionState.game.scriptRuntime->serverQueueFull());
    EXPECT_TRUE(sessionState.connection.connected);
}
