#include "session/message_dispatch.h"
#include "session/message_table.h"
#include "session/packet_rules.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each type's record as the handlers and senders use it, and where its count
// or carried length sits: the rows must agree with these, whatever they were
// built from.
struct RecordCase {
    PacketType type;
    size_t recordSize;
    Direction direction;
};

const RecordCase kRecords[] = {
    {PacketType::JOIN, sizeof(JoinPacket), Direction::ToServer},
    {PacketType::WELCOME, sizeof(WelcomePacket), Direction::ToClient},
    {PacketType::PLAYER_STATE, sizeof(PlayerStatePacket), Direction::Both},
    {PacketType::PLAYER_JOIN, sizeof(PlayerJoinPacket), Direction::ToClient},
    {PacketType::PLAYER_LEAVE, sizeof(PlayerLeavePacket), Direction::ToClient},
    {PacketType::WORLD_UPDATE, sizeof(PartUpdate), Direction::ToClient},
    {PacketType::CHAT, sizeof(ChatPacket), Direction::Both},
    {PacketType::WORLD_STATE, sizeof(PartRecord), Direction::ToClient},
    {PacketType::PLAYER_LIST, sizeof(PlayerListEntry), Direction::ToClient},
    {PacketType::PART_ADD, sizeof(PartAddPacket), Direction::ToClient},
    {PacketType::HUMANOID_STATE, sizeof(HumanoidStatePacket), Direction::ToClient},
    {PacketType::TELEPORT, sizeof(TeleportPacket), Direction::ToClient},
    {PacketType::CLIENT_SCRIPT, sizeof(ClientScriptHeader), Direction::ToClient},
    {PacketType::REMOTE_EVENT, sizeof(RemoteEventHeader), Direction::Both},
    {PacketType::PLAYER_STATS, sizeof(PlayerStatsPacket), Direction::ToClient},
    {PacketType::PART_CLICK, sizeof(PartClickPacket), Direction::ToServer},
    {PacketType::KICK, sizeof(KickPacket), Direction::ToClient},
    {PacketType::REMOTE_INVOKE, sizeof(RemoteInvokeHeader), Direction::ToServer},
    {PacketType::INVOKE_RESULT, sizeof(InvokeResultHeader), Direction::ToClient},
    {PacketType::PLAY_SOUND, sizeof(PlaySoundPacket), Direction::ToClient},
    {PacketType::STOP_SOUND, sizeof(StopSoundPacket), Direction::ToClient},
    {PacketType::TOOLS, sizeof(ToolsPacket), Direction::ToClient},
    {PacketType::HELD_TOOL, sizeof(HeldToolState), Direction::ToClient},
    {PacketType::EQUIP_TOOL, sizeof(EquipToolPacket), Direction::ToServer},
    {PacketType::TOOL_ACTIVATE, sizeof(ToolActivatePacket), Direction::ToServer},
};

// The fixed part a handler reads first: the record or header, or the count
// in front of counted records.
size_t fixedPart(const MessageRow& row)
{
    return row.rule == SizeRule::CountedRecords ? sizeof(uint32_t) : row.size;
}

}

TEST(MessageTable, OneRowPerTypeSizedByItsRecord)
{
    ASSERT_EQ(messageRows().size(), size_t(kMaxPacketType) + 1);
    ASSERT_EQ(std::size(kRecords), messageRows().size());
    for (const RecordCase& c : kRecords) {
        const MessageRow* row = messageRow(uint8_t(c.type));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, c.type);
        EXPECT_EQ(row->size, c.recordSize) << row->name;
        EXPECT_EQ(row->direction, c.direction) << row->name;
        EXPECT_STREQ(packetTypeName(uint8_t(c.type)), row->name);

        // A zeroed record passes the rule; one byte more or less doesn't.
        std::vector<char> payload(c.recordSize + 1, 0);
        uint32_t carriedOffset = row->fieldOffset;
        if (row->rule == SizeRule::CountedRecords) {
            uint32_t one = 1;
            payload.resize(4 + c.recordSize + 1, 0);
            std::memcpy(payload.data() + carriedOffset, &one, sizeof(one));
            EXPECT_TRUE(validatePacket(uint8_t(c.type), payload.data(), uint32_t(4 + c.recordSize))) << row->name;
            EXPECT_FALSE(validatePacket(uint8_t(c.type), payload.data(), uint32_t(4 + c.recordSize - 1))) << row->name;
            EXPECT_FALSE(validatePacket(uint8_t(c.type), payload.data(), uint32_t(4 + c.recordSize + 1))) << row->name;
            continue;
        }
        EXPECT_TRUE(validatePacket(uint8_t(c.type), payload.data(), uint32_t(c.recordSize))) << row->name;
        EXPECT_FALSE(validatePacket(uint8_t(c.type), payload.data(), uint32_t(c.recordSize - 1))) << row->name;
        // Bytes after a header are allowed only when the header carries them.
        EXPECT_FALSE(validatePacket(uint8_t(c.type), payload.data(), uint32_t(c.recordSize + 1))) << row->name;
    }
    EXPECT_EQ(messageRow(kMaxPacketType + 1), nullptr);
    EXPECT_STREQ(packetTypeName(kMaxPacketType + 1), "UNKNOWN");
}

// Every type the server sends has a handler and none of the client's own
// has one; a payload its rule refuses never reaches a handler, whoever
// dispatches it.
TEST(MessageTable, DispatchCoversEveryServerTypeAndChecksItsRule)
{
    for (const MessageRow& row : messageRows()) {
        bool fromServer = row.direction != Direction::ToServer;
        EXPECT_EQ(row.handle != nullptr, fromServer) << row.name;
        if (!fromServer)
            continue;
        // One byte short, in a buffer of exactly that size: a handler that
        // read its record from it would read past the end.
        std::vector<char> shortPayload(fixedPart(row) - 1, 0);
        testing::internal::CaptureStderr();
        dispatchMessage(uint8_t(row.type), shortPayload.data(), uint32_t(shortPayload.size()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("ERROR: Invalid ") + row.name + " packet size\n");
    }
}
