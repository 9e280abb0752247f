#pragma once

#include <deque>
#include <glm/vec3.hpp>
#include <vector>

class PhysicsWorld;
struct Part;

// Where the server has put one part now.
struct ServerPartTransform {
    int partId = 0;              // network id
    glm::vec3 position {0.0f};
    glm::vec3 rotation {0.0f};   // Euler degrees
};

// WORLD_UPDATE: moves the server's loose parts and remembers each part's
// last transform for holdServerParts.
void applyWorldUpdate(const std::vector<ServerPartTransform>& updates, std::deque<Part>& parts, PhysicsWorld& physics);
