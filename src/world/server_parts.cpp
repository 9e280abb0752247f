#include "world/server_parts.h"

#include "platform/log_lines.h"
#include "world/network_ids.h"
#include "world/part.h"
#include "world/pending_part_updates.h"
#include "world/physics_world.h"

void loadWorldState(uint32_t count, const WorldStatePart& partAt, std::deque<Part>& parts, PhysicsWorld& physics)
{
    logLine("Resetting physics world");
    // The bodies go first: clearing them touches their parts.
    physics.clear();
    parts.clear();
    logLine("Physics world reset complete");

    // Set before reading the parts, so parent ids below the count map to
    // themselves whatever order the parts come in.
    worldPartCount = int(count);
    partIndexById.clear();
    pendingPartUpdates.clear();

    for (uint32_t i = 0; i < count; ++i) {
        parts.push_back(partAt(i));
        Part& part = parts.back();
        if (!part.isFolder && !part.destroyed)
            physics.addPart(&part);
    }
    logLine("Loaded complete world state from server: ", count, " parts");
}
