/*
 * Turns the world messages' raw payload bytes into part records and transforms and hands them to
 * the world's load and update functions, reading each value through readPacket at its byte offset.
 */
#include "session/world_payloads.h"

#include "platform/log_lines.h"
#include "session/part_record.h"
#include "session/protocol_records.h"
#include "session/read_packet.h"
#include "world/part.h"
#include "world/server_parts.h"

#include <vector>

void loadWorldStateRecords(const char* records, uint32_t count, std::deque<Part>& parts, PhysicsWorld& physics)
{
    // Decoded one at a time once the world has reset its id tables: the
    // parent ids are read against them.
    loadWorldState(
        count, [records](uint32_t index) { return decodePartRecord(records + size_t(index) * sizeof(PartRecord)); },
        parts, physics);
}

void applyPartAddPayload(const char* payload, std::deque<Part>& parts, PhysicsWorld& physics)
{
    const int32_t id = readPacket<int32_t>(payload);
    // The record follows directly after the 4-byte id.
    applyPartUpdate(id, decodePartRecord(payload + sizeof(id)), parts, physics);
}

void applyWorldUpdatePayload(const char* payload, uint32_t length, std::deque<Part>& parts, PhysicsWorld& physics)
{
    // With 28-byte entries, 56 bytes gives two updates, while 57 bytes is refused whole and
    // nothing is applied.
    if (length % sizeof(PartUpdate) != 0) {
        logErrorLine("ERROR: Invalid WORLD_UPDATE packet size (not multiple of PartUpdate)");
        return;
    }
    std::vector<ServerPartTransform> updates;
    updates.reserve(length / sizeof(PartUpdate));
    for (uint32_t offset = 0; offset < length; offset += sizeof(PartUpdate)) {
        const PartUpdate update = readPacket<PartUpdate>(payload + offset);
        updates.push_back({update.partId, vec3FromPacked(update.position), vec3FromPacked(update.rotation)});
    }
    applyWorldUpdate(updates, parts, physics);
}
