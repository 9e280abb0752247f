/*
 * Carries the server's view of the world into the client's parts and bodies. Network ids resolve
 * through worldState.world.replicated: ids below worldPartCount are indices, and later ids go
 * through partIndexById. A full world state rebuilds every part and body. A part update replaces
 * or appends one part. A world update snaps loose server parts to the sent transforms and records
 * them in pendingPartUpdates, which holdServerParts replays before each step until they are over a
 * second old.
 */
#include "world/server_parts.h"

#include "platform/finite.h"
#include "platform/game_clock.h"
#include "platform/log_lines.h"
#include "world/angles.h"
#include "world/part.h"
#include "world/physics_world.h"
#include "world/world_state.h"

namespace {

// How long a server transform holds its part without a newer one.
constexpr float kUpdateLifetime = 1.0f; // seconds

// The index of an existing part the id names, or -1 for a new part.
int knownPartIndex(int id)
{
    const ReplicatedWorld& replicated = worldState.world.replicated;
    // A negative id skips the first test and is looked up in the map. A mapped entry holding a
    // negative index counts as unknown, so the part is appended anew.
    if (id >= 0 && id < replicated.worldPartCount)
        return id;
    auto mapped = replicated.partIndexById.find(id);
    if (mapped != replicated.partIndexById.end() && mapped->second >= 0)
        return mapped->second;
    return -1;
}

}

//-----------------------------------------------------------------------------
// [SECTION] Network ids
//-----------------------------------------------------------------------------

int partIndexFromNetworkId(int id)
{
    const ReplicatedWorld& replicated = worldState.world.replicated;
    if (id < 0)
        return -1;
    if (id < replicated.worldPartCount)
        return id;
    // A mapped id gives whatever index it maps to; callers check it against the deque's size.
    auto found = replicated.partIndexById.find(id);
    return found == replicated.partIndexById.end() ? -1 : found->second;
}

int networkIdFromPartIndex(int index)
{
    const ReplicatedWorld& replicated = worldState.world.replicated;
    if (index >= 0 && index < replicated.worldPartCount)
        return index;
    // The map is ordered by id, so the first match is the smallest id.
    for (const auto& [id, mapped] : replicated.partIndexById) {
        // A linear scan over every mapped id.
        if (mapped == index)
            return id;
    }
    return -1;
}

//-----------------------------------------------------------------------------
// [SECTION] Full world state (WORLD_STATE)
//-----------------------------------------------------------------------------

void loadWorldState(uint32_t count, const WorldStatePart& partAt, std::deque<Part>& parts, PhysicsWorld& physics)
{
    logLine("Resetting physics world");
    // The bodies go first: clearing them touches their parts.
    physics.clear();
    parts.clear();
    logLine("Physics world reset complete");

    // Set before reading the parts, so parent ids below the count map to
    // themselves whatever order the parts come in.
    resetReplicatedWorld(int(count));

    // push_back on a deque keeps earlier parts' addresses, which addPart keys bodies on. For
    // example, count 3 makes ids 0..2 name indices 0..2.
    for (uint32_t i = 0; i < count; ++i) {
        parts.push_back(partAt(i));
        Part& part = parts.back();
        if (!part.isFolder && !part.destroyed)
            physics.addPart(&part);
    }
    logLine("Loaded complete world state from server: ", count, " parts");
}

//-----------------------------------------------------------------------------
// [SECTION] One part added or replaced (PART_ADD)
//-----------------------------------------------------------------------------

void applyPartUpdate(int id, const Part& decoded, std::deque<Part>& parts, PhysicsWorld& physics)
{
    // An existing part's old body is removed before the part is overwritten, since the body was
    // made from the old numbers and is keyed by the part's address.
    int index = knownPartIndex(id);
    if (index >= 0) {
        // An id below worldPartCount can name an index the deque doesn't hold yet; such an update
        // is dropped.
        if (index >= int(parts.size()))
            return;
        Part& part = parts[index];
        physics.removePart(&part);
        part = decoded;
        // The held server transform is dropped, so the replaced part isn't pulled back to an older
        // spot.
        worldState.world.replicated.pendingPartUpdates.erase(index);
        if (!part.destroyed && !part.isFolder)
            physics.addPart(&part);
        return;
    }

    // An unknown destroyed part is never appended, so its id stays unmapped.
    if (decoded.destroyed)
        return;
    parts.push_back(decoded);
    // The new part takes the next index: with 10 parts, the id maps to 10.
    worldState.world.replicated.partIndexById[id] = int(parts.size()) - 1;
    if (!decoded.isFolder)
        physics.addPart(&parts.back());
}

//-----------------------------------------------------------------------------
// [SECTION] Server transforms (WORLD_UPDATE)
//-----------------------------------------------------------------------------

bool parentIsNamedPlayer(const std::deque<Part>& parts, const Part& part)
{
    // A parent index out of range, such as -1 for no parent, counts as not a player's.
    return part.parent >= 0 && part.parent < int(parts.size()) && parts[part.parent].name == "Player";
}

btRigidBody* serverFollowingBody(const std::deque<Part>& parts, const Part& part, const PhysicsWorld& physics)
{
    // bodyOf gives null for a part without a body, and callers treat null as not following the
    // server.
    return part.anchored || parentIsNamedPlayer(parts, part) ? nullptr : physics.bodyOf(&part);
}

void moveToServerTransform(Part& part, btRigidBody* body, PhysicsWorld& physics, const glm::vec3& position,
                           const glm::vec3& rotation)
{
    // Kinematic so the coming step leaves it where it is put; the zeroed velocities keep it at
    // rest there.
    physics.setBodyType(body, BodyType::Kinematic);
    setBodyTransform(body, position, rotationFromEulerDegrees(rotation));
    setLinearVelocity(body, glm::vec3(0.0f));
    setAngularVelocity(body, glm::vec3(0.0f));
    part.position = position;
    part.rotation = rotation;
}

void applyWorldUpdate(const std::vector<ServerPartTransform>& updates, std::deque<Part>& parts, PhysicsWorld& physics)
{
    // One timestamp for the whole batch, so its entries expire together.
    float now = float(gameClockSeconds());
    for (const ServerPartTransform& update : updates) {
        int index = partIndexFromNetworkId(update.partId);
        // Ids that resolve to no part in the deque are skipped without a record.
        if (index < 0 || index >= int(parts.size()))
            continue;
        // A non-finite rotation would reach the body just as a position would.
        if (!isFinite(update.position) || !isFinite(update.rotation))
            continue;
        Part& part = parts[index];
        if (btRigidBody* body = serverFollowingBody(parts, part, physics))
            moveToServerTransform(part, body, physics, update.position, update.rotation);
        // The transform is recorded even when the part doesn't follow the server now, so
        // holdServerParts can still apply it if the part qualifies within the lifetime.
        worldState.world.replicated.pendingPartUpdates[index] = {update.position, update.rotation, now};
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Holding server parts between updates
//-----------------------------------------------------------------------------

void holdServerParts(std::deque<Part>& parts, PhysicsWorld& physics)
{
    // First pass: every following body turns kinematic, even without a pending transform, so the
    // step never simulates a loose server part.
    for (Part& part : parts) {
        if (btRigidBody* body = part.destroyed ? nullptr : serverFollowingBody(parts, part, physics))
            physics.setBodyType(body, BodyType::Kinematic);
    }

    float now = float(gameClockSeconds());
    auto& pendingPartUpdates = worldState.world.replicated.pendingPartUpdates;
    for (auto entry = pendingPartUpdates.begin(); entry != pendingPartUpdates.end();) {
        const auto& [index, update] = *entry;
        // Only ages strictly over the lifetime expire. An entry received at 10.0 s is still
        // applied at 11.0 s and erased at 11.01 s.
        if (now - update.receivedAt > kUpdateLifetime) {
            // erase returns the next entry, so the iterator stays valid.
            entry = pendingPartUpdates.erase(entry);
            continue;
        }
        // Parts that don't qualify now keep their entry until it expires.
        if (index >= 0 && index < int(parts.size())) {
            Part& part = parts[index];
            if (btRigidBody* body = part.destroyed ? nullptr : serverFollowingBody(parts, part, physics))
                moveToServerTransform(part, body, physics, update.position, update.rotation);
        }
        ++entry;
    }
}
