/*
 * Builds the unit meshes parts are drawn with and the matrix that places them. Cube and wedge are
 * flat-shaded: each face row's normal is copied onto every corner of its triangles, so a shared
 * corner appears once per face. Their lists are built on first call into function statics;
 * buildSphereMesh builds a fresh indexed, smooth-shaded sphere on each call.
 */
#include "graphics/part_meshes.h"

#include "world/angles.h"
#include "world/physics_body.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <initializer_list>

namespace {

// One face of a flat-shaded mesh: its normal and its triangles' corners.
struct FaceRow {
    glm::vec3 normal;
    std::initializer_list<glm::vec3> corners;
};

// Vertices come out in row order, then corner order; six corners make a square face's two
// triangles, three make a triangle.
std::vector<MeshVertex> expandFaces(std::initializer_list<FaceRow> rows)
{
    std::vector<MeshVertex> vertices;
    for (const FaceRow& row : rows)
        for (const glm::vec3& corner : row.corners)
            vertices.push_back({corner, row.normal});
    return vertices;
}

// Half the unit extent, so every mesh spans -0.5 to 0.5 on each axis.
constexpr float h = 0.5f;

} // namespace

const std::vector<MeshVertex>& cubeMeshVertices()
{
    static const std::vector<MeshVertex> vertices = expandFaces({
        {{0, 0, -1}, {{-h, -h, -h}, {h, h, -h}, {h, -h, -h}, {h, h, -h}, {-h, -h, -h}, {-h, h, -h}}},
        {{0, 0, 1}, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}}},
        {{-1, 0, 0}, {{-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}}},
        {{1, 0, 0}, {{h, h, h}, {h, -h, -h}, {h, h, -h}, {h, -h, -h}, {h, h, h}, {h, -h, h}}},
        {{0, -1, 0}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {h, -h, h}, {-h, -h, h}, {-h, -h, -h}}},
        {{0, 1, 0}, {{-h, h, -h}, {h, h, h}, {h, h, -h}, {h, h, h}, {-h, h, -h}, {-h, h, h}}},
    });
    return vertices;
}

const std::vector<MeshVertex>& wedgeMeshVertices()
{
    // The slope normal is the rounded 0.7071 the lighting was tuned with.
    static const std::vector<MeshVertex> vertices = expandFaces({
        {{0, -1, 0}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {h, -h, h}, {-h, -h, h}, {-h, -h, -h}}},
        {{0, 0, -1}, {{-h, h, -h}, {h, h, -h}, {h, -h, -h}, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}}},
        {{-1, 0, 0}, {{-h, h, -h}, {-h, -h, -h}, {-h, -h, h}}},
        {{1, 0, 0}, {{h, h, -h}, {h, -h, h}, {h, -h, -h}}},
        {{0, 0.7071f, 0.7071f}, {{-h, -h, h}, {h, -h, h}, {h, h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}}},
    });
    return vertices;
}

SphereMesh buildSphereMesh()
{
    constexpr int kSegments = 32;
    constexpr int kRing = kSegments + 1;
    constexpr float kPi = 3.1415927f;
    SphereMesh mesh;
    // Each of the 33 longitudes, the first and last both at angle 0 and 2π, holds 33 latitudes
    // from pole to pole: 1089 vertices.
    mesh.vertices.reserve(kRing * kRing);
    for (int i = 0; i <= kSegments; ++i) {
        float longitude = float(i) / kSegments * 2.0f * kPi;
        for (int j = 0; j <= kSegments; ++j) {
            // Latitude 0 is the top pole.
            float latitude = float(j) / kSegments * kPi;
            glm::vec3 normal(std::cos(longitude) * std::sin(latitude), std::cos(latitude),
                             std::sin(longitude) * std::sin(latitude));
            // On a sphere of radius 1 the normal is the direction itself; halving it gives the
            // unit mesh's radius of 0.5.
            mesh.vertices.push_back({0.5f * normal, normal});
        }
    }
    mesh.indices.reserve(kSegments * kSegments * 6);
    for (uint32_t a = 0; a < kSegments; ++a) {
        for (uint32_t j = 0; j < kSegments; ++j) {
            // b is vertex j on longitude a; its two triangles join it to the next latitude (b + 1)
            // and to the same latitudes on longitude a + 1 (b + kRing). 32 x 32 quads give 6144
            // indices.
            uint32_t b = a * kRing + j;
            for (uint32_t index : {b + kRing, b + 1, b, b + kRing, b + kRing + 1, b + 1})
                mesh.indices.push_back(index);
        }
    }
    return mesh;
}

glm::mat4 partModelMatrix(const Part& part)
{
    glm::mat4 model = glm::translate(glm::mat4(1.0f), part.position);
    model *= glm::mat4_cast(rotationFromEulerDegrees(part.rotation));
    // Drawn at the size its body has, so the player stands where the part is seen.
    return glm::scale(model, bodySize(part.size));
}
