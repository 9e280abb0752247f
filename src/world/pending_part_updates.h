#pragma once

#include <glm/vec3.hpp>
#include <map>

// The last server transform of a part, kept for a second so that the part
// is held there every frame until the next update arrives.
struct PendingPartUpdate {
    glm::vec3 position {0.0f};
    glm::vec3 rotation {0.0f}; // Euler degrees
    float receivedAt = 0.0f;   // seconds on the game clock
};

// By part index. Emptied by every full world state.
extern std::map<int, PendingPartUpdate> pendingPartUpdates;
