/*
 * Applies a WORLD_UPDATE batch. Each transform with a known index and finite numbers snaps a
 * server-moved part into place. It is also stored in pendingPartUpdates, stamped with the batch's
 * game-clock time, even for parts that don't follow the server now.
 */
#include "world/world_update.h"

#include "platform/game_clock.h"
#include "platform/finite.h"
#include "world/network_ids.h"
#include "world/part.h"
#include "world/pending_part_updates.h"
#include "world/server_part_rules.h"

void applyWorldUpdate(const std::vector<ServerPartTransform>& updates, std::deque<Part>& parts, PhysicsWorld& physics)
{
    float now = float(gameClockSeconds());
    for (const ServerPartTransform& update : updates) {
        // Ids that resolve to no index within the deque are skipped.
        int index = partIndexFromNetworkId(update.partId);
        if (index < 0 || index >= int(parts.size()))
            continue;
        // A non-finite rotation would reach the body just as a position would.
        if (!isFinite(update.position) || !isFinite(update.rotation))
            continue;
        Part& part = parts[index];
        if (followsServer(parts, part))
            moveToServerTransform(part, physics, update.position, update.rotation);
        // Stored for every resolved part, so a later hold can still use it while it is fresh.
        pendingPartUpdates[index] = {update.position, update.rotation, now};
    }
}
