#pragma once

// The parts the server sends and moves: how a full world state, a part added
// later and the server's transforms reach the client's parts and bodies.
//
// [SECTION] Network ids
// [SECTION] Full world state (WORLD_STATE)
// [SECTION] One part added or replaced (PART_ADD)
// [SECTION] Server transforms (WORLD_UPDATE)
// [SECTION] Holding server parts between updates

#include <cstdint>
#include <deque>
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

class btRigidBody;

class PhysicsWorld;
struct Part;

//-----------------------------------------------------------------------------
// [SECTION] Network ids
//-----------------------------------------------------------------------------

// The server names parts by network id (worldState.world.replicated): ids below the
// count of the last full world state are part indices; parts added later are
// mapped explicitly. -1 for an id or index that names nothing.
int partIndexFromNetworkId(int id);
int networkIdFromPartIndex(int index);

//-----------------------------------------------------------------------------
// [SECTION] Full world state (WORLD_STATE)
//-----------------------------------------------------------------------------

// Gives part `index` of a full world state. Called after the network id
// tables are reset for the new world, since a part's parent id is read
// against them.
using WorldStatePart = std::function<Part(uint32_t index)>;

// The world side of WORLD_STATE: drops every body and part, resets the
// network id tables for a world of `count` parts, then builds the world from
// partAt(0) .. partAt(count - 1).
void loadWorldState(uint32_t count, const WorldStatePart& partAt, std::deque<Part>& parts, PhysicsWorld& physics);

//-----------------------------------------------------------------------------
// [SECTION] One part added or replaced (PART_ADD)
//-----------------------------------------------------------------------------

// PART_ADD: replaces the part the network id names in place, or appends a
// new one and maps the id to it.
void applyPartUpdate(int id, const Part& decoded, std::deque<Part>& parts, PhysicsWorld& physics);

//-----------------------------------------------------------------------------
// [SECTION] Server transforms (WORLD_UPDATE)
//-----------------------------------------------------------------------------

// The server simulates the world's loose parts; the client only simulates
// its own character. Character root parts (children of a "Player" folder)
// are moved by their characters, never by server updates.
bool parentIsNamedPlayer(const std::deque<Part>& parts, const Part& part);

// The body of a part that the server moves (an unanchored part with a body
// outside any character), or null.
btRigidBody* serverFollowingBody(const std::deque<Part>& parts, const Part& part, const PhysicsWorld& physics);

// Puts the part, through its server-following body, where the server says,
// as a kinematic body at rest.
void moveToServerTransform(Part& part, btRigidBody* body, PhysicsWorld& physics, const glm::vec3& position,
                           const glm::vec3& rotation);

// Where the server has put one part now.
struct ServerPartTransform {
    int partId = 0;              // network id
    glm::vec3 position {0.0f};
    glm::vec3 rotation {0.0f};   // Euler degrees
};

// WORLD_UPDATE: moves the server's loose parts and remembers each part's
// last transform for holdServerParts.
void applyWorldUpdate(const std::vector<ServerPartTransform>& updates, std::deque<Part>& parts, PhysicsWorld& physics);

//-----------------------------------------------------------------------------
// [SECTION] Holding server parts between updates
//-----------------------------------------------------------------------------

// Before each physics step: every loose server part becomes kinematic and
// goes back to the last transform the server sent within the past second, so
// the step moves only the local character.
void holdServerParts(std::deque<Part>& parts, PhysicsWorld& physics);
