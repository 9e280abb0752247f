/*
 * Checks validatePacket, the per-type size rule for received payloads, at each type's size bounds,
 * against the count and length fields some types carry, and for unknown types, oversize payloads
 * and null data. consistentPayload builds zeroed payloads whose fields already agree with their
 * size, so the size table tests the size rule alone. The second test sets one field at a time to a
 * value that agrees or disagrees. Every call passes the length apart from the buffer, so a buffer
 * may be longer than what the rule sees.
 */
#include "session/packet_rules.h"
#include "session/packet_type.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Writes the value in host byte order through memcpy, so the offset needs no alignment; the caller
// keeps offset + 4 inside the payload.
void putUint32(std::vector<uint8_t>& payload, size_t offset, uint32_t value)
{
    std::memcpy(payload.data() + offset, &value, sizeof(value));
}

// A payload of `length` bytes whose count or length field agrees with its
// size wherever the type carries one, so only the size rule decides.
std::vector<uint8_t> consistentPayload(uint8_t type, uint32_t length)
{
    // All zero to start, so types without a count or length field, and sizes too short to hold
    // one, keep zeros there.
    std::vector<uint8_t> payload(length, 0);
    // Stores length - header at offset field. In every call below field + 4 equals header, so the
    // guard keeps the subtraction from wrapping and the write inside a payload shorter than the
    // header, such as CLIENT_SCRIPT at 71 bytes.
    auto setTrailing = [&](size_t header, size_t field) {
        if (length >= header)
            putUint32(payload, field, static_cast<uint32_t>(length - header));
    };
    switch (static_cast<PacketType>(type)) {
    case PacketType::WORLD_STATE:
        // The count is the number of whole 134-byte records after the 4-byte count: 138 bytes
        // gives 1, and 4 + 134 * 490 gives 490, a size the table expects refused.
        if (length >= 4)
            putUint32(payload, 0, (length - 4) / 134);
        break;
    case PacketType::PLAYER_LIST:
        if (length >= 4)
            putUint32(payload, 0, (length - 4) / 192);
        break;
    // CLIENT_SCRIPT at 80 bytes gets 8 at offset 68, the value the second test shows accepted.
    case PacketType::CLIENT_SCRIPT: setTrailing(72, 68); break;
    case PacketType::REMOTE_EVENT: setTrailing(68, 64); break;
    case PacketType::REMOTE_INVOKE: setTrailing(72, 68); break;
    case PacketType::INVOKE_RESULT: setTrailing(9, 5); break;
    default: break;
    }
    return payload;
}

// One row of the size table: a type, a payload length and whether validatePacket must accept it.
struct SizeCase {
    PacketType type;
    uint32_t length;
    bool valid;
};

// Each type at min-1 / min / max / max+1.
const SizeCase kSizeCases[] = {
    {PacketType::JOIN, 287, false}, {PacketType::JOIN, 288, true}, {PacketType::JOIN, 289, false},
    {PacketType::WELCOME, 3, false}, {PacketType::WELCOME, 4, true}, {PacketType::WELCOME, 5, false},
    {PacketType::PLAYER_STATE, 25, false}, {PacketType::PLAYER_STATE, 26, true}, {PacketType::PLAYER_STATE, 27, false},
    {PacketType::PLAYER_JOIN, 35, false}, {PacketType::PLAYER_JOIN, 36, true}, {PacketType::PLAYER_JOIN, 37, false},
    {PacketType::PLAYER_LEAVE, 3, false}, {PacketType::PLAYER_LEAVE, 4, true}, {PacketType::PLAYER_LEAVE, 5, false},
    {PacketType::WORLD_UPDATE, 0, true}, {PacketType::WORLD_UPDATE, 27, false}, {PacketType::WORLD_UPDATE, 28, true},
    {PacketType::WORLD_UPDATE, 29, false}, {PacketType::WORLD_UPDATE, 65520, true}, {PacketType::WORLD_UPDATE, 65521, false},
    {PacketType::WORLD_UPDATE, 65548, false},
    {PacketType::CHAT, 291, false}, {PacketType::CHAT, 292, true}, {PacketType::CHAT, 293, false},
    {PacketType::WORLD_STATE, 3, false}, {PacketType::WORLD_STATE, 4, true}, {PacketType::WORLD_STATE, 138, true},
    {PacketType::WORLD_STATE, 4 + 134 * 489, true}, {PacketType::WORLD_STATE, 4 + 134 * 490, false},
    {PacketType::PLAYER_LIST, 3, false}, {PacketType::PLAYER_LIST, 4, true},
    {PacketType::PLAYER_LIST, 4 + 192 * 128, true}, {PacketType::PLAYER_LIST, 4 + 192 * 129, false},
    {PacketType::PART_ADD, 137, false}, {PacketType::PART_ADD, 138, true}, {PacketType::PART_ADD, 139, false},
    {PacketType::HUMANOID_STATE, 15, false}, {PacketType::HUMANOID_STATE, 16, true}, {PacketType::HUMANOID_STATE, 17, false},
    {PacketType::TELEPORT, 11, false}, {PacketType::TELEPORT, 12, true}, {PacketType::TELEPORT, 13, false},
    {PacketType::CLIENT_SCRIPT, 71, false}, {PacketType::CLIENT_SCRIPT, 72, true},
    {PacketType::CLIENT_SCRIPT, 65536, true}, {PacketType::CLIENT_SCRIPT, 65537, false},
    {PacketType::REMOTE_EVENT, 67, false}, {PacketType::REMOTE_EVENT, 68, true},
    {PacketType::REMOTE_EVENT, 68 + 16384, true}, {PacketType::REMOTE_EVENT, 68 + 16385, false},
    {PacketType::PLAYER_STATS, 233, false}, {PacketType::PLAYER_STATS, 234, true}, {PacketType::PLAYER_STATS, 235, false},
    {PacketType::PART_CLICK, 3, false}, {PacketType::PART_CLICK, 4, true}, {PacketType::PART_CLICK, 5, false},
    {PacketType::KICK, 127, false}, {PacketType::KICK, 128, true}, {PacketType::KICK, 129, false},
    {PacketType::REMOTE_INVOKE, 71, false}, {PacketType::REMOTE_INVOKE, 72, true},
    {PacketType::REMOTE_INVOKE, 72 + 16384, true}, {PacketType::REMOTE_INVOKE, 72 + 16385, false},
    {PacketType::INVOKE_RESULT, 8, false}, {PacketType::INVOKE_RESULT, 9, true},
    {PacketType::INVOKE_RESULT, 9 + 16384, true}, {PacketType::INVOKE_RESULT, 9 + 16385, false},
    {PacketType::PLAY_SOUND, 69, false}, {PacketType::PLAY_SOUND, 70, true}, {PacketType::PLAY_SOUND, 71, false},
    {PacketType::STOP_SOUND, 3, false}, {PacketType::STOP_SOUND, 4, true}, {PacketType::STOP_SOUND, 5, false},
    {PacketType::TOOLS, 490, false}, {PacketType::TOOLS, 491, true}, {PacketType::TOOLS, 492, false},
    {PacketType::HELD_TOOL, 29, false}, {PacketType::HELD_TOOL, 30, true}, {PacketType::HELD_TOOL, 31, false},
    {PacketType::EQUIP_TOOL, 3, false}, {PacketType::EQUIP_TOOL, 4, true}, {PacketType::EQUIP_TOOL, 5, false},
    {PacketType::TOOL_ACTIVATE, 3, false}, {PacketType::TOOL_ACTIVATE, 4, true}, {PacketType::TOOL_ACTIVATE, 5, false},
};

}

// The streamed type name and length identify a failing row, since all rows run in one test.
// WORLD_UPDATE's rows expect whole 28-byte units up to 65520 bytes: 0, 28 and 65520 pass; 27, 29
// and 65521 fail; and 65548, the next multiple of 28, fails on the upper bound.
TEST(PacketRules, SizeOfEveryTypeAtItsBounds)
{
    for (const SizeCase& c : kSizeCases) {
        uint8_t type = static_cast<uint8_t>(c.type);
        std::vector<uint8_t> payload = consistentPayload(type, c.length);
        EXPECT_EQ(validatePacket(type, payload.data(), c.length), c.valid)
            << packetTypeName(type) << " with " << c.length << " bytes";
    }
}

// Each case starts from an all-zero payload and sets a single field, so rows marked true show the
// value the rule needs: REMOTE_INVOKE at 75 bytes wants 75 - 72 = 3 at offset 68.
TEST(PacketRules, CountAndLengthFieldsMustAgreeWithTheSize)
{
    struct FieldCase {
        PacketType type;
        uint32_t length;
        size_t fieldOffset;
        uint32_t fieldValue;
        bool valid;
    };
    // REMOTE_EVENT at 70 bytes has 2 bytes after its 68-byte header, so 3 is refused;
    // INVOKE_RESULT at 9 bytes has none after its 9-byte header, so 1 is refused; a PLAYER_LIST
    // count of 0 disagrees with the one 192-byte entry present.
    const FieldCase cases[] = {
        {PacketType::WORLD_STATE, 4 + 134, 0, 2, false},     // count says 2, one record present
        {PacketType::WORLD_STATE, 4, 0, 4097, false},        // count above 4096
        {PacketType::PLAYER_LIST, 4 + 192, 0, 0, false},
        {PacketType::CLIENT_SCRIPT, 80, 68, 7, false},       // source length one short
        {PacketType::CLIENT_SCRIPT, 80, 68, 8, true},
        {PacketType::REMOTE_EVENT, 70, 64, 3, false},
        {PacketType::REMOTE_INVOKE, 75, 68, 3, true},
        {PacketType::INVOKE_RESULT, 9, 5, 1, false},
        {PacketType::TOOLS, 491, 0, 10, true},               // count byte at its limit
        {PacketType::TOOLS, 491, 0, 11, false},
    };
    for (const FieldCase& c : cases) {
        std::vector<uint8_t> payload(c.length, 0);
        // TOOLS carries its count as the single first byte, not a 32-bit field; with 11 refused,
        // 10 is the highest count accepted at 491 bytes.
        if (c.type == PacketType::TOOLS)
            payload[0] = static_cast<uint8_t>(c.fieldValue);
        else
            putUint32(payload, c.fieldOffset, c.fieldValue);
        EXPECT_EQ(validatePacket(static_cast<uint8_t>(c.type), payload.data(), c.length), c.valid)
            << packetTypeName(static_cast<uint8_t>(c.type)) << " field " << c.fieldValue;
    }
}

TEST(PacketRules, RefusesUnknownTypesOversizePayloadsAndMissingPayloads)
{
    // Large enough for every call here, so a refusal comes from the rule, not from too few bytes.
    std::vector<uint8_t> big(65537, 0);
    // Types 25, 30 and 255 are outside the known types and are refused even at 4 bytes.
    for (int type : {25, 30, 255})
        EXPECT_FALSE(validatePacket(static_cast<uint8_t>(type), big.data(), 4)) << type;
    // The table's largest accepted WORLD_UPDATE size is 65520.
    EXPECT_FALSE(validatePacket(static_cast<uint8_t>(PacketType::WORLD_UPDATE), big.data(), 65537));
    // A rule that reads a field needs the bytes to read it from.
    EXPECT_FALSE(validatePacket(static_cast<uint8_t>(PacketType::WORLD_STATE), nullptr, 4));
    // CLIENT_SCRIPT at its minimum of 72 bytes still reads its length field.
    EXPECT_FALSE(validatePacket(static_cast<uint8_t>(PacketType::CLIENT_SCRIPT), nullptr, 72));
    EXPECT_FALSE(validatePacket(static_cast<uint8_t>(PacketType::TOOLS), nullptr, 491));
    // An empty WORLD_UPDATE reads nothing, so null with length 0 is accepted.
    EXPECT_TRUE(validatePacket(static_cast<uint8_t>(PacketType::WORLD_UPDATE), nullptr, 0));
}
