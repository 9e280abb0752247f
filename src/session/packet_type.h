#pragma once

#include <cstdint>

// One byte on the wire. c>s: client to server, s>c: server to client.
enum class PacketType : uint8_t {
    JOIN = 0,            // c>s
    WELCOME = 1,         // s>c
    PLAYER_STATE = 2,    // both
    PLAYER_JOIN = 3,     // s>c
    PLAYER_LEAVE = 4,    // s>c
    WORLD_UPDATE = 5,    // s>c
    CHAT = 6,            // both
    WORLD_STATE = 7,     // s>c
    PLAYER_LIST = 8,     // s>c
    PART_ADD = 9,        // s>c
    HUMANOID_STATE = 10, // s>c
    TELEPORT = 11,       // s>c
    CLIENT_SCRIPT = 12,  // s>c
    REMOTE_EVENT = 13,   // both
    PLAYER_STATS = 14,   // s>c
    PART_CLICK = 15,     // c>s
    KICK = 16,           // s>c
    REMOTE_INVOKE = 17,  // c>s
    INVOKE_RESULT = 18,  // s>c
    PLAY_SOUND = 19,     // s>c
    STOP_SOUND = 20,     // s>c
    TOOLS = 21,          // s>c
    HELD_TOOL = 22,      // s>c
    EQUIP_TOOL = 23,     // c>s
    TOOL_ACTIVATE = 24,  // c>s
};

constexpr uint8_t kMaxPacketType = 24;
constexpr uint32_t kMaxPayloadLength = 65536;
// Frame header: type byte + uint32 payload length.
constexpr uint32_t kFrameHeaderSize = 5;
// Remote value lists (events, invocations, results) are capped separately.
constexpr uint32_t kMaxRemotePayload = 16384;
