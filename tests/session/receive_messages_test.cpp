// The receive step against the loopback test server: how much one frame
// reads, in what order its messages are handled, and where it stops.
#include "session_fixture.h"

#include "session/chat.h"
#include "session/game_frame_steps.h"
#include "session/receive_messages.h"
#include "session/session_state.h"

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
