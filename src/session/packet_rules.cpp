#include "session/packet_rules.h"

#include "session/packet_type.h"

#include <cstring>

namespace {

enum class RuleKind {
    Exact,          // length == size (and, with countLimit, the byte at 0 <= countLimit)
    MultipleOf,     // length % size == 0, zero included
    CountedRecords, // uint32 count at 0 <= countLimit; length == 4 + size * count
    TrailingBytes,  // length >= size; uint32 at fieldOffset == length - size (and <= countLimit)
};

struct SizeRule {
    const char* name;
    RuleKind kind;
    uint32_t size;
    uint32_t fieldOffset;
    uint32_t countLimit; // 0 = no limit
};

constexpr uint32_t kNoLimit = 0;

// Indexed by type.
constexpr SizeRule kRules[] = {
    {"JOIN", RuleKind::Exact, 288, 0, kNoLimit},
    {"WELCOME", RuleKind::Exact, 4, 0, kNoLimit},
    {"PLAYER_STATE", RuleKind::Exact, 26, 0, kNoLimit},
    {"PLAYER_JOIN", RuleKind::Exact, 36, 0, kNoLimit},
    {"PLAYER_LEAVE", RuleKind::Exact, 4, 0, kNoLimit},
    {"WORLD_UPDATE", RuleKind::MultipleOf, 28, 0, kNoLimit},
    {"CHAT", RuleKind::Exact, 292, 0, kNoLimit},
    {"WORLD_STATE", RuleKind::CountedRecords, 134, 0, 4096},
    {"PLAYER_LIST", RuleKind::CountedRecords, 192, 0, 128},
    {"PART_ADD", RuleKind::Exact, 138, 0, kNoLimit},
    {"HUMANOID_STATE", RuleKind::Exact, 16, 0, kNoLimit},
    {"TELEPORT", RuleKind::Exact, 12, 0, kNoLimit},
    {"CLIENT_SCRIPT", RuleKind::TrailingBytes, 72, 68, kNoLimit},
    {"REMOTE_EVENT", RuleKind::TrailingBytes, 68, 64, kMaxRemotePayload},
    {"PLAYER_STATS", RuleKind::Exact, 234, 0, kNoLimit},
    {"PART_CLICK", RuleKind::Exact, 4, 0, kNoLimit},
    {"KICK", RuleKind::Exact, 128, 0, kNoLimit},
    {"REMOTE_INVOKE", RuleKind::TrailingBytes, 72, 68, kMaxRemotePayload},
    {"INVOKE_RESULT", RuleKind::TrailingBytes, 9, 5, kMaxRemotePayload},
    {"PLAY_SOUND", RuleKind::Exact, 70, 0, kNoLimit},
    {"STOP_SOUND", RuleKind::Exact, 4, 0, kNoLimit},
    {"TOOLS", RuleKind::Exact, 491, 0, 10},
    {"HELD_TOOL", RuleKind::Exact, 30, 0, kNoLimit},
    {"EQUIP_TOOL", RuleKind::Exact, 4, 0, kNoLimit},
    {"TOOL_ACTIVATE", RuleKind::Exact, 4, 0, kNoLimit},
};
static_assert(sizeof(kRules) / sizeof(kRules[0]) == kMaxPacketType + 1);

uint32_t readUint32(const void* payload, uint32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const char*>(payload) + offset, sizeof(value));
    return value;
}

}

bool validatePacket(uint8_t type, const void* payload, uint32_t length)
{
    if (length > kMaxPayloadLength || type > kMaxPacketType)
        return false;
    const SizeRule& rule = kRules[type];
    switch (rule.kind) {
    case RuleKind::Exact:
        if (length != rule.size)
            return false;
        if (rule.countLimit == kNoLimit)
            return true;
        return payload != nullptr && static_cast<const uint8_t*>(payload)[0] <= rule.countLimit;
    case RuleKind::MultipleOf:
        return length % rule.size == 0;
    case RuleKind::CountedRecords: {
        if (payload == nullptr || length < 4)
            return false;
        uint32_t count = readUint32(payload, 0);
        return count <= rule.countLimit && uint64_t(length) == 4 + uint64_t(rule.size) * count;
    }
    case RuleKind::TrailingBytes: {
        if (payload == nullptr || length < rule.size)
            return false;
        uint32_t carried = readUint32(payload, rule.fieldOffset);
        if (rule.countLimit != kNoLimit && carried > rule.countLimit)
            return false;
        return carried == length - rule.size;
    }
    }
    return false;
}

const char* packetTypeName(uint8_t type)
{
    return type <= kMaxPacketType ? kRules[type].name : "UNKNOWN";
}
