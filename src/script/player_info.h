#pragma once

#include "world/character.h"

#include <glm/vec3.hpp>
#include <string>

// The runtime's view of one player. The humanoid starts from the scripts'
// own defaults, not the character's.
struct PlayerInfo {
    std::string name;
    int userId = 0;
    glm::vec3 position {0.0f, 0.0f, 0.0f};
    bool hasCharacter = false; // set once a position was reported
    HumanoidState humanoid {100.0f, 100.0f, 20.0f, 12.0f};
    int team = -1; // object index of a Team, -1 = neutral
};
