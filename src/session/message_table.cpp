/*
 * Builds the protocol's message table at compile time, with one row per packet type. Each row
 * comes from a maker that matches its size rule and gets the record's own sizeof. Each row also
 * holds an adapter that turns the raw checked payload into the typed arguments its handler takes.
 * dispatchMessage and validatePacket both look up rows through messageRow. The static_assert
 * ensures row i describes type i, so that lookup is a plain array index.
 */
#include "session/message_table.h"

#include "session/message_handlers.h"
#include "session/protocol_records.h"
#include "session/read_packet.h"

#include <cstddef>
#include <string_view>

namespace {

// A limit of 0 turns off the extra count or length check in validatePacket.
constexpr uint32_t kNoLimit = 0;
// The payload cap of 65536 bytes also applies, so the number of parts that actually fit may be
// lower than this.
constexpr uint32_t kMaxWorldStateParts = 4096;
constexpr uint32_t kMaxPlayerListEntries = 128;
// The tool limit comes from the length of the slots array, so the size rule and the record cannot
// drift apart.
constexpr uint32_t kToolSlotCount = sizeof(ToolsPacket::slots) / sizeof(ToolSlot);

// Turn a checked payload into what each kind of handler takes.

template <typename Record, void (*Handle)(const Record&)>
void handleRecord(const char* payload, uint32_t)
{
    // The record is copied out through readPacket. Its length is already known to equal
    // sizeof(Record).
    Handle(readPacket<Record>(payload));
}

template <typename Entry, void (*Handle)(RecordList<Entry>)>
void handleRepeated(const char* payload, uint32_t length)
{
    // The entry count is the length divided by the entry size. For example, a length of three
    // entries gives 3, and a length of 0 gives an empty list.
    Handle({payload, length / uint32_t(sizeof(Entry))});
}

template <typename Entry, void (*Handle)(RecordList<Entry>)>
void handleCounted(const char* payload, uint32_t)
{
    // Counted rows keep their uint32 count at offset 0, so the entries start 4 bytes in. The rule
    // has already made length equal 4 + size * count.
    Handle({payload + sizeof(uint32_t), readPacket<uint32_t>(payload)});
}

template <typename Header, void (*Handle)(const Header&, std::string_view)>
void handleTrailing(const char* payload, uint32_t length)
{
    // This subtraction cannot wrap, because the TrailingBytes rule has already refused any length
    // shorter than the header.
    Handle(readPacket<Header>(payload), std::string_view(payload + sizeof(Header), length - sizeof(Header)));
}

// One maker per size rule; the sizes are the records' own.

template <typename Record>
constexpr MessageRow exact(PacketType type, const char* name, Direction direction, MessageHandler handle = nullptr)
{
    // Exact rows without a count have no limit, so validatePacket only compares the length.
    return {type, name, direction, SizeRule::Exact, sizeof(Record), 0, kNoLimit, handle};
}

template <typename Record>
constexpr MessageRow exactWithCount(PacketType type, const char* name, Direction direction, uint32_t countOffset,
                                    uint32_t limit, MessageHandler handle)
{
    // Under the Exact rule the count is read as a single byte at countOffset and compared with
    // limit.
    return {type, name, direction, SizeRule::Exact, sizeof(Record), countOffset, limit, handle};
}

template <typename Entry>
constexpr MessageRow repeated(PacketType type, const char* name, Direction direction, MessageHandler handle)
{
    // MultipleOf accepts a length of zero, so an empty update list is valid.
    return {type, name, direction, SizeRule::MultipleOf, sizeof(Entry), 0, kNoLimit, handle};
}

template <typename Entry>
constexpr MessageRow counted(PacketType type, const char* name, Direction direction, uint32_t limit,
                             MessageHandler handle)
{
    // The count offset is fixed at 0 here, and that is where handleCounted reads the count.
    return {type, name, direction, SizeRule::CountedRecords, sizeof(Entry), 0, limit, handle};
}

template <typename Header>
constexpr MessageRow trailing(PacketType type, const char* name, Direction direction, uint32_t lengthOffset,
                              uint32_t limit, MessageHandler handle = nullptr)
{
    // The carried length at lengthOffset must equal the bytes after the header. With kNoLimit,
    // only the payload cap bounds it.
    return {type, name, direction, SizeRule::TrailingBytes, sizeof(Header), lengthOffset, limit, handle};
}

using enum PacketType;
using enum Direction;

// Rows without a handler are the types this client only sends. dispatchMessage drops those types
// if they come in. The row order must follow PacketType's numbering.
constexpr MessageRow kRows[] = {
    exact<JoinPacket>(JOIN, "JOIN", ToServer),
    exact<WelcomePacket>(WELCOME, "WELCOME", ToClient, handleRecord<WelcomePacket, handleWelcome>),
    exact<PlayerStatePacket>(PLAYER_STATE, "PLAYER_STATE", Both, handleRecord<PlayerStatePacket, handlePlayerState>),
    exact<PlayerJoinPacket>(PLAYER_JOIN, "PLAYER_JOIN", ToClient, handleRecord<PlayerJoinPacket, handlePlayerJoin>),
    exact<PlayerLeavePacket>(PLAYER_LEAVE, "PLAYER_LEAVE", ToClient,
                             handleRecord<PlayerLeavePacket, handlePlayerLeave>),
    repeated<PartUpdate>(WORLD_UPDATE, "WORLD_UPDATE", ToClient, handleRepeated<PartUpdate, handleWorldUpdate>),
    exact<ChatPacket>(CHAT, "CHAT", Both, handleRecord<ChatPacket, handleChat>),
    counted<PartRecord>(WORLD_STATE, "WORLD_STATE", ToClient, kMaxWorldStateParts,
                        handleCounted<PartRecord, handleWorldState>),
    counted<PlayerListEntry>(PLAYER_LIST, "PLAYER_LIST", ToClient, kMaxPlayerListEntries,
                             handleCounted<PlayerListEntry, handlePlayerList>),
    exact<PartAddPacket>(PART_ADD, "PART_ADD", ToClient, handleRecord<PartAddPacket, handlePartAdd>),
    exact<HumanoidStatePacket>(HUMANOID_STATE, "HUMANOID_STATE", ToClient,
                               handleRecord<HumanoidStatePacket, handleHumanoidState>),
    exact<TeleportPacket>(TELEPORT, "TELEPORT", ToClient, handleRecord<TeleportPacket, handleTeleport>),
    trailing<ClientScriptHeader>(CLIENT_SCRIPT, "CLIENT_SCRIPT", ToClient,
                                 offsetof(ClientScriptHeader, sourceLength), kNoLimit,
                                 handleTrailing<ClientScriptHeader, handleClientScript>),
    trailing<RemoteEventHeader>(REMOTE_EVENT, "REMOTE_EVENT", Both, offsetof(RemoteEventHeader, dataLength),
                                kMaxRemotePayload, handleTrailing<RemoteEventHeader, handleRemoteEvent>),
    exact<PlayerStatsPacket>(PLAYER_STATS, "PLAYER_STATS", ToClient,
                             handleRecord<PlayerStatsPacket, handlePlayerStats>),
    exact<PartClickPacket>(PART_CLICK, "PART_CLICK", ToServer),
    exact<KickPacket>(KICK, "KICK", ToClient, handleRecord<KickPacket, handleKick>),
    trailing<RemoteInvokeHeader>(REMOTE_INVOKE, "REMOTE_INVOKE", ToServer, offsetof(RemoteInvokeHeader, dataLength),
                                 kMaxRemotePayload),
    trailing<InvokeResultHeader>(INVOKE_RESULT, "INVOKE_RESULT", ToClient, offsetof(InvokeResultHeader, dataLength),
                                 kMaxRemotePayload, handleTrailing<InvokeResultHeader, handleInvokeResult>),
    exact<PlaySoundPacket>(PLAY_SOUND, "PLAY_SOUND", ToClient, handleRecord<PlaySoundPacket, handlePlaySound>),
    exact<StopSoundPacket>(STOP_SOUND, "STOP_SOUND", ToClient, handleRecord<StopSoundPacket, handleStopSound>),
    exactWithCount<ToolsPacket>(TOOLS, "TOOLS", ToClient, offsetof(ToolsPacket, count), kToolSlotCount,
                                handleRecord<ToolsPacket, handleTools>),
    exact<HeldToolState>(HELD_TOOL, "HELD_TOOL", ToClient, handleRecord<HeldToolState, handleHeldTool>),
    exact<EquipToolPacket>(EQUIP_TOOL, "EQUIP_TOOL", ToServer),
    exact<ToolActivatePacket>(TOOL_ACTIVATE, "TOOL_ACTIVATE", ToServer),
};

constexpr bool rowsInTypeOrder()
{
    for (size_t i = 0; i < std::size(kRows); ++i) {
        // Each row's type must equal its index, so a row out of place stops the build.
        if (size_t(kRows[i].type) != i)
            return false;
    }
    // The table must also cover every type from 0 to kMaxPacketType, which makes 25 rows.
    return std::size(kRows) == size_t(kMaxPacketType) + 1;
}
static_assert(rowsInTypeOrder(), "one row per type, row i for type i");

}

std::span<const MessageRow> messageRows()
{
    // The span covers the whole constexpr array, so the caller never owns or frees it.
    return kRows;
}

const MessageRow* messageRow(uint8_t type)
{
    // For example, type 7 gives the WORLD_STATE row, and 25 or above gives null.
    return type <= kMaxPacketType ? &kRows[type] : nullptr;
}
