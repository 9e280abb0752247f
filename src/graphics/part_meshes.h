#pragma once

#include "world/part.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

// The vertex of every part mesh: position then normal, interleaved.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};
static_assert(sizeof(MeshVertex) == 24, "the vertex arrays read 24-byte strides");

// Unit meshes centred on the origin, extent 1 along each axis, wound
// counter-clockwise seen from outside.
const std::vector<MeshVertex>& cubeMeshVertices();  // 36 vertices
const std::vector<MeshVertex>& wedgeMeshVertices(); // 24 vertices: full height at -Z, slope down to +Z

struct SphereMesh {
    std::vector<MeshVertex> vertices; // 33 x 33, the seam duplicated
    std::vector<uint32_t> indices;    // 6144
};
SphereMesh buildSphereMesh();

// Where a part's unit mesh goes: scaled to the part's size as its body takes
// it (bodySize), turned by its Euler angles (X first, then Y, then Z, about
// fixed axes), then moved.
glm::mat4 partModelMatrix(const Part& part);
