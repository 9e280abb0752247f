/*
 * Tests `sendPacket` and `sendGameMessage` against a test game server on loopback. SetUp connects
 * a raw TCP socket, each test sends through the function under test, and the server thread records
 * every frame it reads. The tests cover text-field truncation, a payload large enough to cross
 * several writes, size rules that refuse a message before any byte leaves, a time limit when the
 * peer stops reading, a closed peer, and sends made through the session's connection. Frames
 * arrive in order, so the tests wait for the last frame they sent before reading `frames()`.
 */
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "platform/text_fields.h"

#include "test_game_server.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Gives kInvalidSocket on failure, closing the socket first so it does not leak.
SocketHandle connectTo(uint16_t port)
{
    SocketHandle socket = createTcpSocket();
    unsigned int address = 0;
    parseIpv4("127.0.0.1", address);
    if (!connectWithTimeout(socket, address, port, 2000ms)) {
        closeSocket(socket);
        return kInvalidSocket;
    }
    return socket;
}

class SendPacketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        socket = connectTo(server.port());
        ASSERT_NE(socket, kInvalidSocket);
        ASSERT_TRUE(server.waitForClient(2000ms));
    }
    // The socket stays owned by the fixture even when a test lends it to the session.
    void TearDown() override { closeSocket(socket); }

    testserver::TestGameServer server;
    SocketHandle socket = kInvalidSocket;
};

}

TEST_F(SendPacketTest, WritesOneWholeFrame)
{
    // Zero-initialised, so every byte after the name is zero.
    JoinPacket join {};
    writeTextField(join.username, sizeof(join.username), std::string(40, 'u'));
    ASSERT_TRUE(sendPacket(socket, uint8_t(PacketType::JOIN), &join, sizeof(join)));
    ASSERT_TRUE(server.waitForFrame(0, 2000ms));
    auto frames = server.frames();
    ASSERT_EQ(frames.size(), 1u);
    // 288 bytes is the whole record: the 32-byte name field at 0 and the 256-byte token field at
    // 32, as the join test reads them.
    ASSERT_EQ(frames[0].payload.size(), 288u);
    // A 40-byte name goes out as its first 31 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[0].payload.data())), std::string(31, 'u'));
}

TEST_F(SendPacketTest, LargeFrameArrivesWholeAcrossPieces)
{
    // A 4-byte count, then 489 records of 134 bytes each: 4 + 65,526 = 65,530 bytes. The count is
    // written so the payload agrees with its own length.
    std::vector<uint8_t> world(4 + 134 * 489, 0x5a);
    uint32_t count = 489;
    std::memcpy(world.data(), &count, sizeof(count));
    ASSERT_TRUE(sendPacket(socket, uint8_t(PacketType::WORLD_STATE), world.data(), uint32_t(world.size())));
    ASSERT_TRUE(server.waitForFrame(7, 2000ms));
    // A byte-for-byte match shows the pieces were joined in order, with no gap and no repeat.
    EXPECT_EQ(server.frames().back().payload, world);
}

TEST_F(SendPacketTest, InvalidMessageSendsNothing)
{
    // The announced length matches the bytes that follow, so the refusal comes from the length of
    // 16,385 itself.
    std::vector<uint8_t> value(68 + 16385, 0);
    uint32_t length = 16385;
    std::memcpy(value.data() + 64, &length, sizeof(length));
    EXPECT_FALSE(sendPacket(socket, uint8_t(PacketType::REMOTE_EVENT), value.data(), uint32_t(value.size())));
    EXPECT_FALSE(sendPacket(socket, 25, value.data(), 4));
    // A size rule that reads nothing still needs the bytes it announces.
    EXPECT_FALSE(sendPacket(socket, uint8_t(PacketType::EQUIP_TOOL), nullptr, 4));
    uint32_t id = 1;
    // A frame that must go out, sent last as a marker. Once the server has it, a count of one
    // shows that none of the refused sends wrote anything.
    ASSERT_TRUE(sendPacket(socket, uint8_t(PacketType::PART_CLICK), &id, 4));
    ASSERT_TRUE(server.waitForFrame(15, 2000ms));
    EXPECT_EQ(server.frames().size(), 1u);
}

TEST_F(SendPacketTest, GivesUpOnAPeerThatStoppedReading)
{
    // The server stops reading, so the socket's buffers fill. The small send buffer makes them
    // fill sooner.
    server.setReading(false);
    int small = 4096;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    std::vector<uint8_t> world(4 + 134 * 489, 0);
    uint32_t count = 489;
    std::memcpy(world.data(), &count, sizeof(count));

    const auto limit = 300ms;
    bool failed = false;
    std::chrono::steady_clock::duration failedCallTook {};
    // Stops at the first failure, so `failedCallTook` holds the time of the call that gave up.
    for (int i = 0; i < 2000 && !failed; ++i) {
        auto begin = std::chrono::steady_clock::now();
        failed = !sendPacket(socket, uint8_t(PacketType::WORLD_STATE), world.data(), uint32_t(world.size()), limit);
        failedCallTook = std::chrono::steady_clock::now() - begin;
    }
    ASSERT_TRUE(failed) << "the socket never filled up";
    // The failing call waited out its limit and gave up within two seconds after it.
    EXPECT_GE(failedCallTook, limit);
    EXPECT_LT(failedCallTook, limit + 2000ms);
}

TEST_F(SendPacketTest, ClosedPeerFailsWithoutKillingTheProcess)
{
    server.stop();
    uint32_t id = 3;
    bool failed = false;
    // The first sends may still land in the local buffer; a reset peer must
    // then give false, never SIGPIPE.
    for (int i = 0; i < 200 && !failed; ++i) {
        failed = !sendPacket(socket, uint8_t(PacketType::EQUIP_TOOL), &id, 4);
        // Leaves time between attempts for the reset to arrive.
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(failed);
}

// The application's sends go out on the game connection as one frame of the
// record and the bytes after it, and not at all without a connection.
TEST_F(SendPacketTest, GameMessagesGoOutOnTheConnectionOnly)
{
    // sendGameMessage takes no socket, only the session's connection, so the test lends its
    // socket. With `connected` false, even a valid record is refused.
    sessionState.connection.gameSocket.reset(socket);
    sessionState.connection.connected = false;
    EXPECT_FALSE(sendGameMessage(PacketType::PART_CLICK, PartClickPacket {7}));

    sessionState.connection.connected = true;
    RemoteEventHeader header {};
    writeTextField(header.name, sizeof(header.name), "Ping");
    // The length must equal the bytes passed after the header: 3 for "abc".
    header.dataLength = 3;
    EXPECT_TRUE(sendGameMessage(PacketType::REMOTE_EVENT, header, "abc"));
    // A header that disagrees with the bytes after it is refused whole.
    header.dataLength = 4;
    EXPECT_FALSE(sendGameMessage(PacketType::REMOTE_EVENT, header, "abc"));
    EXPECT_TRUE(sendGameMessage(PacketType::EQUIP_TOOL, EquipToolPacket {9}));
    sessionState.connection.gameSocket.release(); // the fixture closes it
    sessionState.connection.connected = false;

    ASSERT_TRUE(server.waitForFrame(uint8_t(PacketType::EQUIP_TOOL), 2000ms));
    auto frames = server.frames();
    // Two frames: the send without a connection and the mismatched header wrote nothing.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, uint8_t(PacketType::REMOTE_EVENT));
    // The data follows the header directly, with nothing between them.
    ASSERT_EQ(frames[0].payload.size(), sizeof(RemoteEventHeader) + 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[0].payload.data()), 4), "Ping");
    EXPECT_EQ(std::string(frames[0].payload.end() - 3, frames[0].payload.end()), "abc");
    uint32_t tool = 0;
    ASSERT_EQ(frames[1].payload.size(), 4u);
    std::memcpy(&tool, frames[1].payload.data(), sizeof(tool));
    EXPECT_EQ(tool, 9u);
}
