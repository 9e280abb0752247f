/*
 * Declares the packed byte layout of each game-protocol payload and header, with nested records
 * such as PartRecord, PlayerStatEntry and ToolSlot embedded in larger packets. Handlers copy a
 * payload into one of these structs with memcpy and read fields from that copy. The static_asserts
 * pin every size and each offset the message size rules read from, so changing any field stops the
 * build until both agree.
 */
#pragma once

// Byte layouts of the game protocol: little-endian, packed. Payloads are
// copied in and out with memcpy, never read in place, so alignment of the
// receive buffer doesn't matter.

#include <bit>
#include <cstdint>

// Fields are copied without byte swapping, so a big-endian host would read every multi-byte value
// reversed. The build stops here instead.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

#pragma pack(push, 1)

struct JoinPacket {
    char username[32];
    char token[256];
};

struct WelcomePacket {
    uint32_t playerId;
};

// The two flag bytes sit between floats with no padding, so health is at offset 22: 4 + 12 + 4 + 1
// + 1 = 22, and 26 bytes in all.
struct PlayerStatePacket {
    int32_t playerId;
    float position[3];
    float yaw;
    uint8_t moving;
    uint8_t airborne;
    float health;
};

struct PlayerJoinPacket {
    uint32_t playerId;
    char name[32];
};

struct PlayerLeavePacket {
    uint32_t playerId;
};

// Position, then rotation: 4 + 12 + 12 = 28 bytes.
struct PartUpdate {
    int32_t partId;
    float position[3];
    float rotation[3];
};

struct ChatPacket {
    int32_t senderId; // negative marks a system line
    char senderName[32];
    char text[256];
};

// The sizes add up as 4 + 64 + 4 + 1 + 48 + 8 + 1 + 4 = 134. The flags byte at 72 leaves position
// at the odd offset 73, one reason reads go through memcpy.
struct PartRecord {
    int32_t shape;
    char name[64];
    int32_t parentId;
    uint8_t flags; // bit 0 isFolder, 1 hasFace, 2 isSpawnLocation, 3 destroyed
    float position[3];
    float size[3];
    float color[3];
    float rotation[3];
    float transparency;
    float reflectance;
    uint8_t physicsFlags; // bit 0 anchored, 1 canCollide
    float auxValue;
};

// 4 + 32 + 6 × 12 = 108 places face after the six colour triples. The face and items bytes bring
// userId to 188, and the total to 192.
struct PlayerListEntry {
    int32_t playerId;
    char name[32];
    float headColor[3];
    float torsoColor[3];
    float leftArmColor[3];
    float rightArmColor[3];
    float leftLegColor[3];
    float rightLegColor[3];
    char face[16];
    char items[64];
    int32_t userId;
};

// The part id comes first, followed by the whole 134-byte record, for 138 bytes.
struct PartAddPacket {
    int32_t partId;
    PartRecord record;
};

struct HumanoidStatePacket {
    float health;
    float maxHealth;
    float walkSpeed;
    float jumpPower;
};

struct TeleportPacket {
    float position[3];
};

// The 64 name bytes and the part id put sourceLength at offset 68, and the header is 72 bytes.
struct ClientScriptHeader {
    char name[64];
    int32_t partId;
    uint32_t sourceLength;
};

struct RemoteEventHeader {
    char name[64];
    uint32_t dataLength;
};

struct PlayerStatEntry {
    char key[24];
    char value[24];
};

// 4 + 1 + 4 × 48 = 197 places hasTeam at 197. The 24-byte team name then brings teamColor to 222,
// and the total to 234.
struct PlayerStatsPacket {
    uint32_t playerId;
    uint8_t statCount;
    PlayerStatEntry stats[4];
    uint8_t hasTeam;
    char teamName[24];
    float teamColor[3];
};

struct PartClickPacket {
    int32_t partId;
};

struct KickPacket {
    char reason[128];
};

struct RemoteInvokeHeader {
    char name[64];
    uint32_t requestId;
    uint32_t dataLength;
};

// One success byte after the id puts dataLength at offset 5, for a total of 9.
struct InvokeResultHeader {
    int32_t requestId;
    uint8_t success;
    uint32_t dataLength;
};

// 4 + 48 + 4 = 56 bytes come before the two flag bytes, so positional lands at 57 and the total at
// 70.
struct PlaySoundPacket {
    uint32_t soundId;
    char name[48];
    float volume;
    uint8_t looped;
    uint8_t positional;
    float position[3];
};

struct StopSoundPacket {
    uint32_t soundId;
};

// Each slot is 49 bytes, with the equipped byte last. ToolsPacket's ten slots follow its count
// byte: 1 + 490 = 491.
struct ToolSlot {
    uint32_t toolId;
    char name[32];
    float color[3];
    uint8_t equipped;
};

struct ToolsPacket {
    uint8_t count;
    ToolSlot slots[10];
};

// 4 + 1 + 1 + 12 places color at 18, for 30 bytes in all.
struct HeldToolState {
    uint32_t playerId;
    uint8_t holding;
    uint8_t shape;
    float size[3];
    float color[3];
};

struct EquipToolPacket {
    uint32_t toolId;
};

struct ToolActivatePacket {
    int32_t toolId;
};

#pragma pack(pop)

// Every layout checked by hand against the message tables, once: the size
// rules take their sizes and offsets from these records (message_table.h).
static_assert(sizeof(JoinPacket) == 288);
static_assert(sizeof(WelcomePacket) == 4);
static_assert(sizeof(PlayerStatePacket) == 26);
static_assert(sizeof(PlayerJoinPacket) == 36);
static_assert(sizeof(PlayerLeavePacket) == 4);
static_assert(sizeof(PartUpdate) == 28);
static_assert(sizeof(ChatPacket) == 292);
static_assert(sizeof(PartRecord) == 134);
static_assert(sizeof(PlayerListEntry) == 192);
static_assert(sizeof(PartAddPacket) == 138);
static_assert(sizeof(HumanoidStatePacket) == 16);
static_assert(sizeof(TeleportPacket) == 12);
static_assert(sizeof(ClientScriptHeader) == 72);
static_assert(sizeof(RemoteEventHeader) == 68);
static_assert(sizeof(PlayerStatsPacket) == 234);
static_assert(sizeof(PartClickPacket) == 4);
static_assert(sizeof(KickPacket) == 128);
static_assert(sizeof(RemoteInvokeHeader) == 72);
static_assert(sizeof(InvokeResultHeader) == 9);
static_assert(sizeof(PlaySoundPacket) == 70);
static_assert(sizeof(StopSoundPacket) == 4);
static_assert(sizeof(ToolSlot) == 49);
static_assert(sizeof(ToolsPacket) == 491);
static_assert(sizeof(HeldToolState) == 30);
static_assert(sizeof(EquipToolPacket) == 4);
static_assert(sizeof(ToolActivatePacket) == 4);

// Offsets that the size rules read from, checked against the tables too.
static_assert(__builtin_offsetof(PartRecord, flags) == 72);
static_assert(__builtin_offsetof(PartRecord, position) == 73);
static_assert(__builtin_offsetof(PartRecord, physicsFlags) == 129);
static_assert(__builtin_offsetof(PartRecord, auxValue) == 130);
static_assert(__builtin_offsetof(PlayerListEntry, face) == 108);
static_assert(__builtin_offsetof(PlayerListEntry, userId) == 188);
static_assert(__builtin_offsetof(ClientScriptHeader, sourceLength) == 68);
static_assert(__builtin_offsetof(RemoteEventHeader, dataLength) == 64);
static_assert(__builtin_offsetof(PlayerStatsPacket, hasTeam) == 197);
static_assert(__builtin_offsetof(PlayerStatsPacket, teamColor) == 222);
static_assert(__builtin_offsetof(RemoteInvokeHeader, dataLength) == 68);
static_assert(__builtin_offsetof(InvokeResultHeader, dataLength) == 5);
static_assert(__builtin_offsetof(PlaySoundPacket, positional) == 57);
static_assert(__builtin_offsetof(ToolSlot, equipped) == 48);
static_assert(__builtin_offsetof(HeldToolState, color) == 18);
