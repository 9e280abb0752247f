/*
 * Tests how network ids map to part indices, and that loading a full world state over an existing
 * one rebuilds identical physics. The id test sets the replicated tables directly. The rebuild
 * test loads one record list twice through WorldFixture and records what each body exposes with
 * factsOf. It steps the simulation after each load and compares bodies and settled positions
 * across the two loads.
 */
#include "world_fixture.h"

#include "world/angles.h"
#include "world/bullet_math.h"
#include "world/physics_body.h"
#include "world/server_parts.h"
#include "world/world_state.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>
#include <vector>

TEST(NetworkIds, FullStateIdsAreIndicesAndLaterPartsAreMapped)
{
    // After a full state of five parts, ids 0 to 4 are their own indices and 5 is unmapped; later
    // parts resolve only through partIndexById, where 900 and 905 both point at index 7.
    resetReplicatedWorld(5);
    worldState.world.replicated.partIndexById = {{900, 7}, {20, 6}, {905, 7}};
    const std::pair<int, int> toIndex[] = {{-3, -1}, {0, 0}, {4, 4}, {5, -1}, {20, 6}, {900, 7}, {901, -1}};
    for (auto [id, index] : toIndex)
        EXPECT_EQ(partIndexFromNetworkId(id), index) << id;
    // The smallest id mapped to an index wins; unmapped indices have none.
    const std::pair<int, int> toId[] = {{0, 0}, {4, 4}, {6, 20}, {7, 900}, {8, -1}, {-1, -1}};
    for (auto [index, id] : toId)
        EXPECT_EQ(networkIdFromPartIndex(index), id) << index;
    // Clears the tables so the mappings set here do not reach later tests.
    resetReplicatedWorld();
}

namespace {

using FullWorldStateTest = WorldFixture;

// What the rest of the client can see of a part's body.
struct BodyFacts {
    glm::vec3 position {0.0f};
    glm::quat orientation {1.0f, 0.0f, 0.0f, 0.0f};
    float mass = 0.0f;
    BodyType type = BodyType::Static;
    int collideWith = 0;
    int shapeType = 0;
    glm::vec3 boundsMin {0.0f};
    glm::vec3 boundsMax {0.0f};
};

// Adds raw Bullet fields (broadphase mask, shape type, world-space bounds) to the accessor values,
// so two bodies can be compared field by field.
BodyFacts factsOf(const btRigidBody* body)
{
    BodyFacts facts;
    facts.position = bodyPosition(body);
    facts.orientation = bodyOrientation(body);
    facts.mass = bodyMass(body);
    facts.type = bodyType(body);
    facts.collideWith = body->getBroadphaseHandle()->m_collisionFilterMask;
    facts.shapeType = body->getCollisionShape()->getShapeType();
    btVector3 low, high;
    body->getAabb(low, high);
    facts.boundsMin = fromBullet(low);
    facts.boundsMax = fromBullet(high);
    return facts;
}

}

// Rebuilding a world over an old one gives every part the body a fresh world
// gives it, and the rebuilt world simulates as the first one did.
TEST_F(FullWorldStateTest, ARebuildGivesEveryPartTheSameBody)
{
    const std::vector<RecordSpec> world {
        {.name = "Floor", .position = {0, -0.5f, 0}, .size = {40, 1, 40}},
        {.name = "Crate", .position = {0, 3, 0}, .rotation = {0, 45, 0}, .anchored = false},
        {.name = "Crate", .position = {3, 3, 0}, .anchored = false},
        {.name = "Ball", .shape = PartShape::Ball, .position = {6, 3, 0}, .size = {2, 1, 1}, .anchored = false},
        {.name = "Ghost", .shape = PartShape::Wedge, .position = {9, 1, 0}, .size = {2, 2, 2}, .canCollide = false},
        {.name = "Model", .flags = 0x01},
        {.name = "Gone", .flags = 0x08, .position = {12, 3, 0}, .anchored = false},
        {.name = "Pipe", .shape = PartShape::Cylinder, .position = {15, 3, 0}},
    };
    struct Expected {
        bool body;
        float mass;
        BodyType type;
        int collideWith;
        int shapeType;
    };
    // One row per record: the model (flags 0x01), the destroyed record (0x08) and the cylinder
    // load without a body; the wedge becomes a convex hull and, with canCollide false, gets the
    // empty collision mask.
    const Expected expected[] = {
        {true, 0.0f, BodyType::Static, kCollideWithAll, BOX_SHAPE_PROXYTYPE},
        {true, 1.0f, BodyType::Dynamic, kCollideWithAll, BOX_SHAPE_PROXYTYPE},
        {true, 1.0f, BodyType::Dynamic, kCollideWithAll, BOX_SHAPE_PROXYTYPE},
        {true, 1.0f, BodyType::Dynamic, kCollideWithAll, SPHERE_SHAPE_PROXYTYPE},
        {true, 0.0f, BodyType::Static, kCollideWithNothing, CONVEX_HULL_SHAPE_PROXYTYPE},
        {false},
        {false},
        {false},
    };

    load(world);
    ASSERT_EQ(parts.size(), world.size());
    std::vector<BodyFacts> first;
    for (size_t i = 0; i < world.size(); ++i) {
        ASSERT_EQ(physics.bodyOf(&parts[i]) != nullptr, expected[i].body) << i;
        if (!physics.bodyOf(&parts[i]))
            continue;
        BodyFacts facts = factsOf(physics.bodyOf(&parts[i]));
        EXPECT_EQ(facts.position, world[i].position) << i;
        // Compared within a rotation distance, since the body's quaternion is built from degrees
        // and need not match the helper's bit for bit.
        EXPECT_LT(rotationDistance(facts.orientation, rotationFromEulerDegrees(world[i].rotation)), 1e-6f) << i;
        EXPECT_EQ(facts.mass, expected[i].mass) << i;
        EXPECT_EQ(facts.type, expected[i].type) << i;
        EXPECT_EQ(facts.collideWith, expected[i].collideWith) << i;
        EXPECT_EQ(facts.shapeType, expected[i].shapeType) << i;
        first.push_back(facts);
    }
    // Five bodies: the floor, both crates, the ball and the wedge.
    EXPECT_EQ(physics.bodyCount(), 5);
    // Floor, crate, ball and wedge: the two crates share one shape.
    EXPECT_EQ(physics.shapeCount(), 4);
    EXPECT_EQ(physics.bodyOf(&parts[1])->getCollisionShape(), physics.bodyOf(&parts[2])->getCollisionShape());
    run(2.0f);
    std::vector<glm::vec3> settled;
    for (const Part& part : parts)
        settled.push_back(part.position);
    // The floor spans y from -1 to 0, so the second crate comes to rest with its centre about 0.5
    // above it.
    EXPECT_NEAR(settled[2].y, 0.5f, 0.05f);

    // Loading again over the live world must replace the first load's bodies and shapes, not add
    // to them.
    load(world);
    ASSERT_EQ(parts.size(), world.size());
    size_t next = 0;
    for (size_t i = 0; i < world.size(); ++i) {
        ASSERT_EQ(physics.bodyOf(&parts[i]) != nullptr, expected[i].body) << i;
        if (!physics.bodyOf(&parts[i]))
            continue;
        BodyFacts facts = factsOf(physics.bodyOf(&parts[i]));
        // first holds entries only for parts with bodies, so next advances only on those and stays
        // in step with it.
        const BodyFacts& before = first[next++];
        EXPECT_EQ(facts.position, before.position) << i;
        // Exact equality here: a rebuilt body must start bit for bit where the first one did.
        EXPECT_EQ(facts.orientation, before.orientation) << i;
        EXPECT_EQ(facts.mass, before.mass) << i;
        EXPECT_EQ(facts.type, before.type) << i;
        EXPECT_EQ(facts.collideWith, before.collideWith) << i;
        EXPECT_EQ(facts.shapeType, before.shapeType) << i;
        EXPECT_EQ(facts.boundsMin, before.boundsMin) << i;
        EXPECT_EQ(facts.boundsMax, before.boundsMax) << i;
    }
    // Unchanged counts show that every body and shape from the first load was released.
    EXPECT_EQ(physics.bodyCount(), 5);
    EXPECT_EQ(physics.shapeCount(), 4);
    run(2.0f);
    // Covers every part, bodiless ones included, and requires the same settled positions within
    // 1e-3.
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NEAR(parts[i].position.x, settled[i].x, 1e-3f) << i;
        EXPECT_NEAR(parts[i].position.y, settled[i].y, 1e-3f) << i;
        EXPECT_NEAR(parts[i].position.z, settled[i].z, 1e-3f) << i;
    }
}
