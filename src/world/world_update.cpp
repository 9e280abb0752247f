#include "world/world_update.h"

#include "platform/game_clock.h"
#include "platform/log_lines.h"
#include "session/protocol_records.h"
#include "platform/finite.h"
#include "world/network_ids.h"
#include "world/part.h"
#include "world/pending_part_updates.h"
#include "world/server_part_rules.h"

#include <cstring>

void applyWorldUpdate(const char* payload, uint32_t length, std::deque<Part>& parts, PhysicsWorld& physics)
{
    if (length % sizeof(PartUpdate) != 0) {
        logErrorLine("ERROR: Invalid WORLD_UPDATE packet size (not multiple of PartUpdate)");
        return;
    }
    float now = float(gameClockSeconds());
    for (uint32_t offset = 0; offset < length; offset += sizeof(PartUpdate)) {
        PartUpdate update;
        std::memcpy(&update, payload + offset, sizeof(update));
        int index = partIndexFromNetworkId(update.partId);
        if (index < 0 || index >= int(parts.size()))
            continue;
        glm::vec3 position(update.position[0], update.position[1], update.position[2]);
        glm::vec3 rotation(update.rotation[0], update.rotation[1], update.rotation[2]);
        // A non-finite rotation would reach the body just as a position would.
        if (!isFinite(position) || !isFinite(rotation))
            continue;
        Part& part = parts[index];
        if (followsServer(parts, part))
            moveToServerTransform(part, physics, position, rotation);
        pendingPartUpdates[index] = {position, rotation, now};
    }
}
