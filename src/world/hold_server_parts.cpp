/*
 * Turns every undestroyed part that followsServer accepts into a kinematic body, then walks the
 * held server transforms, erasing those older than a second and moving each still-qualifying part
 * to its stored transform. An entry whose index lies outside the deque is left alone until it
 * expires.
 */
#include "world/hold_server_parts.h"

#include "platform/game_clock.h"
#include "world/part.h"
#include "world/pending_part_updates.h"
#include "world/physics_world.h"
#include "world/server_part_rules.h"

namespace {
constexpr float kUpdateLifetime = 1.0f; // seconds
}

void holdServerParts(std::deque<Part>& parts, PhysicsWorld& physics)
{
    for (Part& part : parts) {
        if (!part.destroyed && followsServer(parts, part))
            physics.setBodyType(part.body, BodyType::Kinematic);
    }

    float now = float(gameClockSeconds());
    for (auto entry = pendingPartUpdates.begin(); entry != pendingPartUpdates.end();) {
        const auto& [index, update] = *entry;
        // With receivedAt 3.0 and now 4.2, the gap of 1.2 exceeds 1 second, so the entry is
        // erased.
        if (now - update.receivedAt > kUpdateLifetime) {
            entry = pendingPartUpdates.erase(entry);
            continue;
        }
        // Parts that don't qualify now keep their entry until it expires.
        if (index >= 0 && index < int(parts.size())) {
            Part& part = parts[index];
            if (!part.destroyed && followsServer(parts, part))
                moveToServerTransform(part, physics, update.position, update.rotation);
        }
        ++entry;
    }
}
