/*
 * A known id overwrites its part in place, rebuilds its body and drops any held server transform.
 * An unknown id appends a new part, unless the record is destroyed.
 */
#include "world/part_add.h"

#include "world/network_ids.h"
#include "world/part.h"
#include "world/pending_part_updates.h"
#include "world/physics_world.h"

namespace {

// The index of an existing part the id names, or -1 for a new part.
int knownPartIndex(int id)
{
    if (id >= 0 && id < worldPartCount)
        return id;
    auto mapped = partIndexById.find(id);
    if (mapped != partIndexById.end() && mapped->second >= 0)
        return mapped->second;
    return -1;
}

}

void applyPartUpdate(int id, const Part& decoded, std::deque<Part>& parts, PhysicsWorld& physics)
{
    int index = knownPartIndex(id);
    if (index >= 0) {
        // A mapped index past the end of the deque is ignored rather than appended.
        if (index >= int(parts.size()))
            return;
        Part& part = parts[index];
        // The body is removed first because addPart returns early for an address that already has
        // one, so the new shape and anchoring would never apply.
        if (part.body)
            physics.removePart(&part);
        part = decoded;
        pendingPartUpdates.erase(index);
        if (!part.destroyed && !part.isFolder)
            physics.addPart(&part);
        return;
    }

    if (decoded.destroyed)
        return;
    // Appending to a deque keeps earlier elements at their addresses, so bodies keyed by part
    // address stay valid.
    parts.push_back(decoded);
    partIndexById[id] = int(parts.size()) - 1;
    if (!decoded.isFolder)
        physics.addPart(&parts.back());
}
