#pragma once

#include <glm/vec3.hpp>
#include <string>

class btRigidBody;

// The numbers travel on the wire as they are.
enum class PartShape : int {
    Block = 0,
    Ball = 1,
    Wedge = 2,
    Cylinder = 3,
};

// One element of the replicated world, kept by value in `worldParts` and named
// inside the client by its index. Copying copies the body pointer too; the
// physics world owns the body.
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
    btRigidBody* body = nullptr;
    PartShape shape = PartShape::Block;
    unsigned int faceTexId = 0;
};
