#include "session/world_payloads.h"

#include "platform/log_lines.h"
#include "session/part_record.h"
#include "session/protocol_records.h"
#include "world/part.h"
#include "world/server_parts.h"

#include <cstring>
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
    int32_t id;
    std::memcpy(&id, payload, sizeof(id));
    applyPartUpdate(id, decodePartRecord(payload + sizeof(id)), parts, physics);
}

void applyWorldUpdatePayload(const char* payload, uint32_t length, std::deque<Part>& parts, PhysicsWorld& physics)
{
    if (length % sizeof(PartUpdate) != 0) {
        logErrorLine("ERROR: Invalid WORLD_UPDATE packet size (not multiple of PartUpdate)");
        return;
    }
    std::vector<ServerPartTransform> updates;
    updates.reserve(length / sizeof(PartUpdate));
    for (uint32_t offset = 0; offset < length; offset += sizeof(PartUpdate)) {
        PartUpdate update;
        std::memcpy(&update, payload + offset, sizeof(update));
        updates.push_back({update.partId, glm::vec3(update.position[0], update.position[1], update.position[2]),
            glm::vec3(update.rotation[0], update.rotation[1], update.rotation[2])});
    }
    applyWorldUpdate(updates, parts, physics);
}
