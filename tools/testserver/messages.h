/*
 * Declares the plain types the test server uses to describe parts, players, stats and tool slots.
 * Also declares one encoder per server message, each returning a whole frame, the message type
 * numbers, and readers for client payloads.
 */
#pragma once

// Encoders for every server-to-client message, written field by field from
// the protocol tables (not from the client's structs).

#include "wire_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testserver {

using Bytes = std::vector<uint8_t>;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The defaults give a grey 4 x 1 x 2 part that is anchored and collides, with no parent (-1).
struct TestPart {
    int32_t shape = 0;
    std::string name = "Part";
    int32_t parentId = -1;
    bool isFolder = false, hasFace = false, isSpawnLocation = false, destroyed = false;
    Vec3 position;
    Vec3 size {4, 1, 2};
    Vec3 color {0.6f, 0.6f, 0.6f};
    Vec3 rotation;
    float transparency = 0, reflectance = 0;
    bool anchored = true, canCollide = true;
    float auxValue = 1;
};

struct TestPlayer {
    int32_t id = 0;
    std::string name;
    // Six colours, each written in order by playerList; DemoGame's bot overrides index 1.
    std::array<Vec3, 6> colors {{{0.8f, 0.6f, 0.4f}, {0.2f, 0.4f, 0.8f}, {0.8f, 0.6f, 0.4f},
                                 {0.8f, 0.6f, 0.4f}, {0.2f, 0.6f, 0.2f}, {0.2f, 0.6f, 0.2f}}};
    std::string face = "default";
    std::string items;
    // Sent as the last field of each player entry.
    int32_t userId = 0;
};

struct TestStat {
    std::string key, value;
};

struct TestToolSlot {
    uint32_t toolId = 0;
    std::string name;
    Vec3 color;
    bool equipped = false;
};

// Encodes one part without a frame, for use inside worldState and partAdd.
Bytes partRecord(const TestPart& part);

Bytes welcome(uint32_t playerId);
Bytes playerState(int32_t playerId, Vec3 position, float yaw, bool moving, bool airborne, float health);
Bytes playerJoin(uint32_t playerId, const std::string& name);
Bytes playerLeave(uint32_t playerId);
Bytes worldUpdate(const std::vector<std::pair<int32_t, std::pair<Vec3, Vec3>>>& moves);
Bytes chat(int32_t senderId, const std::string& sender, const std::string& text);
Bytes worldState(const std::vector<TestPart>& parts);
Bytes playerList(const std::vector<TestPlayer>& players);
Bytes partAdd(int32_t partId, const TestPart& part);
Bytes humanoidState(float health, float maxHealth, float walkSpeed, float jumpPower);
Bytes teleport(Vec3 position);
Bytes clientScript(const std::string& name, int32_t partId, const std::string& source);
Bytes remoteEvent(const std::string& name, const std::string& values);
Bytes playerStats(uint32_t playerId, const std::vector<TestStat>& stats, bool hasTeam,
                  const std::string& team = "", Vec3 teamColor = {});
Bytes kick(const std::string& reason);
Bytes invokeResult(int32_t requestId, bool success, const std::string& data);
Bytes playSound(uint32_t soundId, const std::string& name, float volume, bool looped, bool positional,
                Vec3 position);
Bytes stopSound(uint32_t soundId);
// 0xFF marks that the real slot count is sent.
Bytes tools(const std::vector<TestToolSlot>& slots, uint8_t countOverride = 0xFF);
Bytes heldTool(uint32_t playerId, bool holding, uint8_t shape, Vec3 size, Vec3 color);

// Message type numbers as the tables give them.
namespace type {
// Covers both directions: DemoGame also matches client JOIN and CHAT frames against these numbers.
constexpr uint8_t JOIN = 0, WELCOME = 1, PLAYER_STATE = 2, PLAYER_JOIN = 3, PLAYER_LEAVE = 4,
                  WORLD_UPDATE = 5, CHAT = 6, WORLD_STATE = 7, PLAYER_LIST = 8, PART_ADD = 9,
                  HUMANOID_STATE = 10, TELEPORT = 11, CLIENT_SCRIPT = 12, REMOTE_EVENT = 13,
                  PLAYER_STATS = 14, PART_CLICK = 15, KICK = 16, REMOTE_INVOKE = 17, INVOKE_RESULT = 18,
                  PLAY_SOUND = 19, STOP_SOUND = 20, TOOLS = 21, HELD_TOOL = 22, EQUIP_TOOL = 23,
                  TOOL_ACTIVATE = 24;
}

// Readers for what the client sends.
std::string textAt(const Bytes& payload, size_t offset, size_t size);
// Both return 0 when fewer than four bytes remain at offset.
uint32_t u32At(const Bytes& payload, size_t offset);
float f32At(const Bytes& payload, size_t offset);

}
