#pragma once

#include "world/avatar.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <deque>
#include <glm/vec3.hpp>
#include <map>

// The world layer's process-wide values, in one place. Each field keeps the
// name it had as a variable of its own.

// The last server transform of a part, kept for a second so that the part
// is held there every frame until the next update arrives.
struct PendingPartUpdate {
    glm::vec3 position {0.0f};
    glm::vec3 rotation {0.0f}; // Euler degrees
    float receivedAt = 0.0f;   // seconds on the game clock
};

// The values of one world the server sent. They start over with every full
// world state (resetReplicatedWorld).
struct ReplicatedWorld {
    // The server names parts by network id. Ids below the count of the last
    // full world state are part indices; parts added later are mapped
    // explicitly.
    int worldPartCount = 0;
    std::map<int, int> partIndexById;
    // By part index.
    std::map<int, PendingPartUpdate> pendingPartUpdates;
};

// The world the client plays in: its parts, their bodies and the server's
// names for them, together. Characters and the script runtime borrow the
// parts and the physics world; the deque only grows at its end (a full world
// state clears it), so the addresses they keep stay put. The parts are
// declared before the physics world, so the bodies go first.
struct PlayedWorld {
    std::deque<Part> parts;
    PhysicsWorld physics; // init() once, at start-up
    ReplicatedWorld replicated;
};

struct WorldState {
    // The signed-in player's own avatar, from the avatar file or the website.
    AvatarData ownAvatar;
    // Accessory items by name, loaded once at start-up.
    AvatarItemCatalogue avatarItemCatalogue;
    PlayedWorld world;
};

extern WorldState worldState;

// Starts the values of one world over, for a world of `partCount` parts.
// Every full world state does this; tests do it between worlds.
void resetReplicatedWorld(int partCount = 0);
