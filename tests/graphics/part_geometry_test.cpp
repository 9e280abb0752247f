#include "graphics/part_meshes.h"
#include "world/physics_body.h"
#include "world/physics_world.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

// Checks that every triangle turns its front (counter-clockwise) side away
// from a point inside the solid, and agrees with its stored normals.
void expectWoundOutward(const std::vector<glm::vec3>& corners, const std::vector<glm::vec3>& normals,
                        glm::vec3 inside, const char* mesh)
{
    int degenerate = 0;
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        glm::vec3 a = corners[t], b = corners[t + 1], c = corners[t + 2];
        glm::vec3 facing = glm::cross(b - a, c - a);
        if (glm::length(facing) < 1e-7f) {
            ++degenerate; // the sphere's pole rows
            continue;
        }
        EXPECT_GT(glm::dot(facing, (a + b + c) / 3.0f - inside), 0.0f) << mesh << " triangle " << t / 3;
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(glm::dot(facing, normals[t + k]), 0.0f) << mesh << " triangle " << t / 3 << " corner " << k;
    }
    if (std::string(mesh) != "sphere") {
        EXPECT_EQ(degenerate, 0) << mesh;
    }
}

void expectFlatMeshWoundOutward(const std::vector<MeshVertex>& vertices, glm::vec3 inside, const char* mesh)
{
    std::vector<glm::vec3> corners, normals;
    for (const MeshVertex& vertex : vertices) {
        corners.push_back(vertex.position);
        normals.push_back(vertex.normal);
    }
    expectWoundOutward(corners, normals, inside, mesh);
}

} // namespace

TEST(PartMeshes, CountsAndSizesOfTheUploads)
{
    EXPECT_EQ(cubeMeshVertices().size() * sizeof(MeshVertex), 864u);
    EXPECT_EQ(wedgeMeshVertices().size() * sizeof(MeshVertex), 576u);
    SphereMesh sphere = buildSphereMesh();
    EXPECT_EQ(sphere.vertices.size(), 1089u);
    EXPECT_EQ(sphere.indices.size(), 6144u);
    EXPECT_EQ(*std::max_element(sphere.indices.begin(), sphere.indices.end()), 1088u);
}

TEST(PartMeshes, EveryTriangleIsWoundOutward)
{
    expectFlatMeshWoundOutward(cubeMeshVertices(), {0, 0, 0}, "cube");
    // The wedge's slope passes through the origin; take a point below it.
    expectFlatMeshWoundOutward(wedgeMeshVertices(), {0, -0.25f, -0.25f}, "wedge");

    SphereMesh sphere = buildSphereMesh();
    std::vector<glm::vec3> corners, normals;
    for (uint32_t index : sphere.indices) {
        corners.push_back(sphere.vertices[index].position);
        normals.push_back(sphere.vertices[index].normal);
    }
    expectWoundOutward(corners, normals, {0, 0, 0}, "sphere");
}

TEST(PartMeshes, ShapesFillTheUnitBox)
{
    SphereMesh sphere = buildSphereMesh();
    for (const MeshVertex& vertex : sphere.vertices) {
        EXPECT_NEAR(glm::length(vertex.position), 0.5f, 1e-6f);
        EXPECT_NEAR(glm::length(vertex.normal), 1.0f, 1e-6f);
    }
    EXPECT_NEAR(sphere.vertices[0].position.y, 0.5f, 1e-6f); // latitude 0 is the top pole
    for (const MeshVertex& vertex : cubeMeshVertices())
        EXPECT_EQ(glm::abs(vertex.position), glm::vec3(0.5f));
    // The wedge is full height at the back and comes down to the front edge.
    for (const MeshVertex& vertex : wedgeMeshVertices()) {
        if (vertex.position.y > 0) {
            EXPECT_EQ(vertex.position.z, -0.5f);
        }
    }
}

TEST(PartModelMatrix, UsesTheSharedEulerOrder)
{
    Part part;
    part.rotation = {0, 90, 0};
    glm::vec3 turned = glm::vec3(partModelMatrix(part) * glm::vec4(0, 0, 1, 0));
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);

    // X first: +Y goes to +Z under pitch, then to +X under yaw. Y first
    // would leave it at +Z.
    part.rotation = {90, 90, 0};
    turned = glm::vec3(partModelMatrix(part) * glm::vec4(0, 1, 0, 0));
    EXPECT_NEAR(turned.x, 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(turned), 1.0f, 1e-6f);
}

TEST(PartModelMatrix, ScalesBeforeTurningThenMoves)
{
    Part part;
    part.position = {10, 20, 30};
    part.size = {4, 2, 1};
    part.rotation = {0, 0, 90}; // roll: +X goes to +Y
    glm::vec3 corner = glm::vec3(partModelMatrix(part) * glm::vec4(0.5f, 0, 0, 1));
    EXPECT_NEAR(corner.x, 10.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 22.0f, 1e-5f); // half of size.x, turned upright
    EXPECT_NEAR(corner.z, 30.0f, 1e-5f);
}

// Physics gives a part larger than it can simulate a body of its largest
// size; the part is drawn at that size too, so the surface a player stands on
// is the one on screen, from above and from the side.
TEST(PartModelMatrix, AHugeBallIsDrawnAtItsBodysSize)
{
    for (float size : {3e38f, 1e7f}) {
        Part ball;
        ball.shape = PartShape::Ball;
        ball.anchored = true;
        ball.size = glm::vec3(size);
        PhysicsWorld physics;
        physics.init();
        physics.addPart(&ball);
        ASSERT_NE(physics.bodyOf(&ball), nullptr) << size;

        const glm::mat4 model = partModelMatrix(ball);
        for (glm::vec3 axis : {glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)}) {
            RaycastHit hit;
            ASSERT_TRUE(physics.raycast(axis * 4e6f, glm::vec3(0.0f), hit)) << size;
            glm::vec3 drawnSurface = glm::vec3(model * glm::vec4(0.5f * axis, 1.0f));
            EXPECT_NEAR(glm::dot(drawnSurface, axis), 0.5f * kMaxBodySize, 1.0f) << size;
            EXPECT_NEAR(glm::dot(hit.point, axis), glm::dot(drawnSurface, axis), 1.0f) << size;
        }
        physics.removePart(&ball);
    }
}
