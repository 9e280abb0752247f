// Remote events and functions end to end: a client script in a real session
// against the loopback test server.
#include "payload_bytes.h"
#include "session_fixture.h"

#include "script/script_state.h"
#include "session/session_state.h"
#include "world/server_parts.h"

#include <algorithm>

namespace {

// Fixture that adds lookups over the script output and over the frames the server recorded.
class RemoteSession : public SessionTest {
protected:
    // Only a whole line counts: the text must equal one entry of the script output exactly, tabs
    // and the "[Client] " prefix included.
    bool printedLine(const std::string& line) const
    {
        const std::deque<std::string>& lines = scriptState.scriptOutputLines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Each matching frame overwrites `found`, so the newest frame of that type wins. With no
    // match, a default-constructed frame comes back, and its empty payload fails the size checks
    // below.
    testserver::ReceivedFrame lastFrame(uint8_t type) const
    {
        testserver::ReceivedFrame found;
        for (const testserver::ReceivedFrame& frame : server.frames())
            if (frame.type == type)
                found = frame;
        return found;
    }
};

TEST_F(RemoteSession, EventsAndInvokesTravelThroughTheSession)
{
    connectClient();
    joinDemoWorld();
    ASSERT_NE(sessionState.game.scriptRuntime, nullptr);
    // Clears what earlier scripts printed, so `printedLine` only sees lines from the script below.
    scriptState.scriptOutputLines.clear();

    // InvokeServer holds the script until a result comes back, so the two invokes go out one at a
    // time. The second is wrapped in pcall, so a refused result comes back as false plus the
    // message rather than stopping the script.
    server.send(testserver::clientScript("Client", -1, R"(
        local storage = game:GetService("ReplicatedStorage")
        storage.Ping.OnClientEvent:Connect(function(text, n)
            print("ping", text, n)
            storage.Ping:FireServer("pong", n + 1, workspace.Props.Ball)
        end)
        print("reply", storage.Ask:InvokeServer(5))
        local ok, message = pcall(storage.Ask.InvokeServer, storage.Ask)
        print("refused", ok, message)
    )"));
    // Only one invoke can be out while the script waits on the first.
    ASSERT_TRUE(stepUntil([&] { return server.frameCount(testserver::type::REMOTE_INVOKE) == 1; }));
    testserver::ReceivedFrame invoke = lastFrame(testserver::type::REMOTE_INVOKE);
    // A 72-byte header: the name in 64 bytes, the request id at 64 and the data length at 68. Then
    // 10 bytes of data, the two given bytes plus the eight of the double for 5.
    ASSERT_EQ(invoke.payload.size(), 72u + 10u);
    EXPECT_EQ(testserver::textAt(invoke.payload, 0, 64), "Ask");
    uint32_t requestId = testserver::u32At(invoke.payload, 64);
    EXPECT_EQ(testserver::u32At(invoke.payload, 68), 10u);
    EXPECT_EQ(std::string(invoke.payload.begin() + 72, invoke.payload.end()), bytes({1, 3}) + doubleBytes(5));

    // Answers with the id the client chose. The printed "ok" and "7" show that the encoded values
    // reach the script as InvokeServer's return values.
    server.send(testserver::invokeResult(int32_t(requestId), true, bytes({2, 4, 2, 0, 'o', 'k', 3}) + doubleBytes(7)));
    ASSERT_TRUE(stepUntil([&] { return server.frameCount(testserver::type::REMOTE_INVOKE) == 2; }));
    EXPECT_TRUE(printedLine("[Client] reply\tok\t7"));
    // The next invoke appears only once the first has its result. Its id is one more than the
    // last.
    uint32_t secondId = testserver::u32At(lastFrame(testserver::type::REMOTE_INVOKE).payload, 64);
    EXPECT_EQ(secondId, requestId + 1);
    // A false result carries its text, which pcall hands back as the message.
    server.send(testserver::invokeResult(int32_t(secondId), false, "no such thing"));
    ASSERT_TRUE(stepUntil([&] { return printedLine("[Client] refused\tfalse\tno such thing"); }));

    // The handler prints "hi" and 1, then fires back with n + 1 = 2 and the Ball part.
    server.send(testserver::remoteEvent("Ping", bytes({2, 4, 2, 0, 'h', 'i', 3}) + doubleBytes(1)));
    ASSERT_TRUE(stepUntil([&] { return server.frameCount(testserver::type::REMOTE_EVENT) == 1; }));
    EXPECT_TRUE(printedLine("[Client] ping\thi\t1"));
    testserver::ReceivedFrame event = lastFrame(testserver::type::REMOTE_EVENT);
    // The event header has no request id: the name takes 64 bytes, the length sits at 64 and the
    // data starts at 68.
    EXPECT_EQ(testserver::textAt(event.payload, 0, 64), "Ping");
    const Part* ball = findPart("Ball");
    ASSERT_NE(ball, nullptr);
    // Finds Ball's index by comparing addresses. The loop ends because findPart returns a pointer
    // into `parts` itself.
    int ballIndex = 0;
    while (&parts[ballIndex] != ball)
        ++ballIndex;
    // The part goes out as the network id that follows from its index in `parts`.
    std::string expected = bytes({3, 4, 4, 0, 'p', 'o', 'n', 'g', 3}) + doubleBytes(2) + bytes({10}) +
                           int32Bytes(networkIdFromPartIndex(ballIndex));
    EXPECT_EQ(testserver::u32At(event.payload, 64), expected.size());
    EXPECT_EQ(std::string(event.payload.begin() + 68, event.payload.end()), expected);

    // A malformed event with a listener is dropped with a line.
    server.send(testserver::remoteEvent("Ping", bytes({1, 99})));
    // Waits for the line rather than a frame, because the malformed event reaches no handler and
    // so produces no reply.
    ASSERT_TRUE(stepUntil([&] { return printedLine("Dropped malformed RemoteEvent 'Ping'"); }));
    scriptState.scriptOutputLines.clear();
}

} // namespace
