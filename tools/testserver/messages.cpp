/*
 * Builds each server message by writing its payload field by field with WireWriter and wrapping it
 * with frame and its type number. Readers at the end pull fields out of client payloads. Text
 * fields are fixed width, so every record has a set size. partRecord is shared by the full world
 * state and single part adds.
 */
#include "messages.h"

#include <cstring>

namespace testserver {

namespace {
WireWriter& vec(WireWriter& w, Vec3 v) { return w.vec3(v.x, v.y, v.z); }
// Returns the mask for one flag bit, or 0, so flags can be OR'd into a single byte.
uint8_t bit(bool value, int position) { return value ? uint8_t(1u << position) : 0; }
}

Bytes partRecord(const TestPart& p)
{
    WireWriter w;
    w.i32(p.shape).text(p.name, 64).i32(p.parentId);
    // Flag byte: bit 0 folder, 1 face, 2 spawn location, 3 destroyed; a second byte below holds
    // anchored in bit 0 and canCollide in bit 1.
    w.u8(bit(p.isFolder, 0) | bit(p.hasFace, 1) | bit(p.isSpawnLocation, 2) | bit(p.destroyed, 3));
    vec(w, p.position);
    vec(w, p.size);
    vec(w, p.color);
    vec(w, p.rotation);
    w.f32(p.transparency).f32(p.reflectance);
    w.u8(bit(p.anchored, 0) | bit(p.canCollide, 1));
    w.f32(p.auxValue);
    // A record is 134 bytes: 4 + 64 + 4 + 1 before the vectors, 48 for four vectors, 8 for two
    // floats, 1 flag byte and 4 for auxValue.
    return w.data();
}

Bytes welcome(uint32_t playerId) { return frame(type::WELCOME, WireWriter().u32(playerId).data()); }

Bytes playerState(int32_t playerId, Vec3 position, float yaw, bool moving, bool airborne, float health)
{
    WireWriter w;
    w.i32(playerId);
    vec(w, position).f32(yaw).u8(moving ? 1 : 0).u8(airborne ? 1 : 0).f32(health);
    return frame(type::PLAYER_STATE, w.data());
}

Bytes playerJoin(uint32_t playerId, const std::string& name)
{
    return frame(type::PLAYER_JOIN, WireWriter().u32(playerId).text(name, 32).data());
}

Bytes playerLeave(uint32_t playerId) { return frame(type::PLAYER_LEAVE, WireWriter().u32(playerId).data()); }

Bytes worldUpdate(const std::vector<std::pair<int32_t, std::pair<Vec3, Vec3>>>& moves)
{
    WireWriter w;
    for (const auto& [id, transform] : moves) {
        w.i32(id);
        vec(w, transform.first);
        vec(w, transform.second);
    }
    return frame(type::WORLD_UPDATE, w.data());
}

Bytes chat(int32_t senderId, const std::string& sender, const std::string& text)
{
    return frame(type::CHAT, WireWriter().i32(senderId).text(sender, 32).text(text, 256).data());
}

Bytes worldState(const std::vector<TestPart>& parts)
{
    WireWriter w;
    // A u32 count, then the records back to back with no length per record.
    w.u32(static_cast<uint32_t>(parts.size()));
    Bytes payload = w.data();
    for (const TestPart& part : parts) {
        Bytes record = partRecord(part);
        payload.insert(payload.end(), record.begin(), record.end());
    }
    return frame(type::WORLD_STATE, payload);
}

Bytes playerList(const std::vector<TestPlayer>& players)
{
    WireWriter w;
    w.u32(static_cast<uint32_t>(players.size()));
    for (const TestPlayer& p : players) {
        w.i32(p.id).text(p.name, 32);
        for (const Vec3& color : p.colors)
            vec(w, color);
        // Each player entry is 4 + 32 + 72 for six colours + 16 + 64 + 4, which is 192 bytes.
        w.text(p.face, 16).text(p.items, 64).i32(p.userId);
    }
    return frame(type::PLAYER_LIST, w.data());
}

Bytes partAdd(int32_t partId, const TestPart& part)
{
    // The part id is written before its record, whereas in the full state a part's id is its
    // position in the list.
    Bytes payload = WireWriter().i32(partId).data();
    Bytes record = partRecord(part);
    payload.insert(payload.end(), record.begin(), record.end());
    return frame(type::PART_ADD, payload);
}

Bytes humanoidState(float health, float maxHealth, float walkSpeed, float jumpPower)
{
    return frame(type::HUMANOID_STATE, WireWriter().f32(health).f32(maxHealth).f32(walkSpeed).f32(jumpPower).data());
}

Bytes teleport(Vec3 position)
{
    WireWriter w;
    return frame(type::TELEPORT, vec(w, position).data());
}

Bytes clientScript(const std::string& name, int32_t partId, const std::string& source)
{
    WireWriter w;
    // Source is length-prefixed rather than fixed width, so a script of any size fits.
    w.text(name, 64).i32(partId).u32(static_cast<uint32_t>(source.size())).bytes(source);
    return frame(type::CLIENT_SCRIPT, w.data());
}

Bytes remoteEvent(const std::string& name, const std::string& values)
{
    WireWriter w;
    w.text(name, 64).u32(static_cast<uint32_t>(values.size())).bytes(values);
    return frame(type::REMOTE_EVENT, w.data());
}

Bytes playerStats(uint32_t playerId, const std::vector<TestStat>& stats, bool hasTeam, const std::string& team,
                  Vec3 teamColor)
{
    WireWriter w;
    // The count byte carries the real count, but four slots are always written; an empty slot is
    // 48 zero bytes, the width of a key plus a value.
    w.u32(playerId).u8(static_cast<uint8_t>(stats.size()));
    for (size_t i = 0; i < 4; ++i) {
        if (i < stats.size())
            w.text(stats[i].key, 24).text(stats[i].value, 24);
        else
            w.zeros(48);
    }
    w.u8(hasTeam ? 1 : 0).text(team, 24);
    vec(w, teamColor);
    return frame(type::PLAYER_STATS, w.data());
}

Bytes kick(const std::string& reason) { return frame(type::KICK, WireWriter().text(reason, 128).data()); }

Bytes invokeResult(int32_t requestId, bool success, const std::string& data)
{
    WireWriter w;
    w.i32(requestId).u8(success ? 1 : 0).u32(static_cast<uint32_t>(data.size())).bytes(data);
    return frame(type::INVOKE_RESULT, w.data());
}

Bytes playSound(uint32_t soundId, const std::string& name, float volume, bool looped, bool positional, Vec3 position)
{
    WireWriter w;
    w.u32(soundId).text(name, 48).f32(volume).u8(looped ? 1 : 0).u8(positional ? 1 : 0);
    return frame(type::PLAY_SOUND, vec(w, position).data());
}

Bytes stopSound(uint32_t soundId) { return frame(type::STOP_SOUND, WireWriter().u32(soundId).data()); }

Bytes tools(const std::vector<TestToolSlot>& slots, uint8_t countOverride)
{
    WireWriter w;
    // 0xFF means no override, and the slot count is sent; any other value is sent as the count as
    // given.
    w.u8(countOverride != 0xFF ? countOverride : static_cast<uint8_t>(slots.size()));
    // Ten slots always follow; an empty one is 49 zero bytes, matching 4 + 32 + 12 + 1 for a
    // filled one.
    for (size_t i = 0; i < 10; ++i) {
        if (i < slots.size()) {
            w.u32(slots[i].toolId).text(slots[i].name, 32);
            vec(w, slots[i].color).u8(slots[i].equipped ? 1 : 0);
        } else {
            w.zeros(49);
        }
    }
    return frame(type::TOOLS, w.data());
}

Bytes heldTool(uint32_t playerId, bool holding, uint8_t shape, Vec3 size, Vec3 color)
{
    WireWriter w;
    w.u32(playerId).u8(holding ? 1 : 0).u8(shape);
    vec(w, size);
    return frame(type::HELD_TOOL, vec(w, color).data());
}

std::string textAt(const Bytes& payload, size_t offset, size_t size)
{
    // An offset at or past the end gives an empty string.
    if (offset >= payload.size())
        return {};
    // Clamps the field to the payload, then cuts at the first NUL; a 32-byte name field holding
    // "Ann" and padding yields "Ann".
    size_t end = std::min(payload.size(), offset + size);
    std::string text(payload.begin() + static_cast<long>(offset), payload.begin() + static_cast<long>(end));
    size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}

uint32_t u32At(const Bytes& payload, size_t offset)
{
    uint32_t value = 0;
    // Reads four bytes, lowest first; with fewer than four left, the result is 0.
    if (offset + 4 <= payload.size())
        value = uint32_t(payload[offset]) | uint32_t(payload[offset + 1]) << 8 | uint32_t(payload[offset + 2]) << 16
            | uint32_t(payload[offset + 3]) << 24;
    return value;
}

float f32At(const Bytes& payload, size_t offset)
{
    uint32_t bits = u32At(payload, offset);
    float value;
    // memcpy moves the bits into a float without breaking aliasing rules; a short payload gives
    // 0.0f.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}
