#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

// The plain native form of the script datatypes that records store: 32-bit
// floats in the order scripts construct them. A Vector3 is a glm::vec3.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Color3 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct UDim {
    float scale = 0.0f;
    float offset = 0.0f;
};

struct UDim2 {
    float xScale = 0.0f;
    float xOffset = 0.0f;
    float yScale = 0.0f;
    float yOffset = 0.0f;
};

// A position and a rotation matrix (stored column by column); a local point p
// is at rotation * p + position in the world.
struct CFrame {
    glm::vec3 position {0.0f};
    glm::mat3 rotation {1.0f};
};

static_assert(sizeof(glm::vec3) == 12 && sizeof(Vector2) == 8 && sizeof(Color3) == 12);
static_assert(sizeof(UDim) == 8 && sizeof(UDim2) == 16 && sizeof(CFrame) == 48);
