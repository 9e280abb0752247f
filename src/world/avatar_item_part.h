#pragma once

#include "world/part.h"

#include <glm/vec3.hpp>

// One part of an avatar accessory item, placed relative to the head centre in
// the character's frame (+Y up, +Z forward).
struct AvatarItemPart {
    int shape = PartShape::Block; // Block, Ball or Wedge
    glm::vec3 size {1.0f};
    glm::vec3 offset {0.0f};
    float pitch = 0.0f; // degrees
    float yaw = 0.0f;   // degrees, added to the character's facing
    glm::vec3 color {0.6f};
};
