#pragma once

#include <glm/vec3.hpp>
#include <string>

// The numbers travel on the wire as they are.
enum class PartShape : int {
    Block = 0,
    Ball = 1,
    Wedge = 2,
    Cylinder = 3,
};

// One element of the replicated world, kept by value in `worldParts` and named
// inside the client by its index. A plain value: its physics body, if it has
// one, is the physics world's, found by the part's address (bodyOf), so a
// copy starts without one.
struct Part {
    std::string name = "Part";
    int parent = -1;
    bool isFolder = false;
    bool hasFace = false;
    bool isSpawnLocation = false;
    bool destroyed = false;
    glm::vec3 position {0.0f, 0.0f, 0.0f};
    glm::vec3 size {1.0f, 1.0f, 1.0f};
    glm::vec3 color {0.6f, 0.6f, 0.6f};
    glm::vec3 rotation {0.0f, 0.0f, 0.0f}; // Euler degrees: x pitch, y yaw, z roll
    float transparency = 0.0f;
    float reflectance = 0.0f;
    bool anchored = true;
    bool canCollide = true;
    float auxValue = 1.0f;
    glm::vec3 velocity {0.0f, 0.0f, 0.0f};
    PartShape shape = PartShape::Block;
    unsigned int faceTexId = 0;
};
