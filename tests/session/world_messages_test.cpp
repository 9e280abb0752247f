/*
 * Tests the world message handlers by feeding them payloads built field by field by the record
 * helpers. A world state load replaces the parts, the replicated id map, the pending updates and
 * all physics bodies. A part add either replaces a part in place or appends one. A world update
 * moves only loose parts that are not under a player folder, and drops bad entries or bad lengths.
 * Each check reads the part table, the replicated state and the physics world.
 */
#include "world_payload_fixture.h"

#include "session/world_payloads.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include "world/physics_body.h"
#include "world/character.h"

#include <limits>

namespace {

using WorldMessagesTest = WorldPayloadFixture;

// A record with only a name, a position and anchored cleared; every other field keeps its
// RecordSpec default.
RecordSpec loose(const std::string& name, glm::vec3 position)
{
    RecordSpec r;
    r.name = name;
    r.position = position;
    r.anchored = false;
    return r;
}

}

TEST_F(WorldMessagesTest, WorldStateReplacesTheWholeWorld)
{
    load({loose("Old", {0, 0, 0}), loose("Older", {1, 0, 0})});
    // Stale state from the old world that the next load must clear.
    worldState.world.replicated.partIndexById[900] = 1;
    worldState.world.replicated.pendingPartUpdates[0] = {};

    // The model (0x01) and the destroyed part (0x08) get no body. The 0x04 record at (4, 1, 2)
    // gives the spawn point (4, 6, 2) checked below.
    RecordSpec model {.name = "Model", .flags = 0x01};
    // Parent ids index into the same load, so Child keeps parent 3 even though Spawn, at index 3,
    // comes after it.
    RecordSpec child {.name = "Child", .parentId = 3}; // its parent comes later
    RecordSpec gone {.name = "Gone", .flags = 0x08};
    RecordSpec spawn {.name = "Spawn", .parentId = 0, .flags = 0x04, .position = {4, 1, 2}};
    testing::internal::CaptureStdout();
    load({model, child, gone, spawn});
    std::string log = testing::internal::GetCapturedStdout();

    EXPECT_EQ(log,
        "Resetting physics world\nPhysics world reset complete\n"
        "Loaded complete world state from server: 4 parts\n");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[1].parent, 3);
    EXPECT_EQ(parts[3].parent, 0);
    // The count of full-state parts is kept; part adds use it to decide whether an id replaces a
    // part in place or appends one.
    EXPECT_EQ(worldState.world.replicated.worldPartCount, 4);
    EXPECT_TRUE(worldState.world.replicated.partIndexById.empty());
    EXPECT_TRUE(worldState.world.replicated.pendingPartUpdates.empty());
    // Folders and destroyed parts get no body; the old world's bodies are gone.
    EXPECT_EQ(physics.bodyOf(&parts[0]), nullptr);
    EXPECT_NE(physics.bodyOf(&parts[1]), nullptr);
    EXPECT_EQ(physics.bodyOf(&parts[2]), nullptr);
    EXPECT_NE(physics.bodyOf(&parts[3]), nullptr);
    EXPECT_EQ(physics.bodyCount(), 2);
    // The two unit blocks share one shape.
    EXPECT_EQ(physics.shapeCount(), 1);
    EXPECT_EQ(physics.shapeOf(&parts[1]), physics.shapeOf(&parts[3]));
    EXPECT_EQ(spawnPoint(parts), glm::vec3(4, 6, 2));

    // An empty world state leaves no parts, bodies or shapes, and the spawn point falls back to
    // (0, 10, 0).
    load({});
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(physics.bodyCount(), 0);
    EXPECT_EQ(physics.shapeCount(), 0);
    EXPECT_EQ(spawnPoint(parts), glm::vec3(0, 10, 0));
}

TEST_F(WorldMessagesTest, PartAddAppendsThenReplacesInPlace)
{
    load({loose("A", {0, 0, 0}), loose("B", {2, 0, 0})});

    // On a two-part world id 2 is appended at index 2, and the id is mapped both ways.
    std::vector<char> first = partAddPayload(2, loose("New", {5, 0, 0}));
    applyPartAddPayload(first.data(), parts, physics);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(worldState.world.replicated.partIndexById.at(2), 2);
    EXPECT_EQ(networkIdFromPartIndex(2), 2);
    ASSERT_NE(physics.bodyOf(&parts[2]), nullptr);

    // Per-part state that a replace must reset: the face texture and a pending update.
    parts[2].faceTexId = 7;
    worldState.world.replicated.pendingPartUpdates[2] = {};
    RecordSpec ball = loose("Renewed", {6, 0, 0});
    ball.shape = PartShape::Ball;
    std::vector<char> again = partAddPayload(2, ball);
    applyPartAddPayload(again.data(), parts, physics);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2].name, "Renewed");
    EXPECT_EQ(parts[2].faceTexId, 0u);
    EXPECT_EQ(worldState.world.replicated.pendingPartUpdates.count(2), 0u);
    EXPECT_EQ(physics.shapeOf(&parts[2])->getShapeType(), SPHERE_SHAPE_PROXYTYPE);
    EXPECT_EQ(bodyPosition(physics.bodyOf(&parts[2])), glm::vec3(6, 0, 0));
    // Still three bodies: the body of part 2 was rebuilt as a sphere at the new position, not
    // added.
    EXPECT_EQ(physics.bodyCount(), 3);

    // A full-state id is replaced where it is; a later id appends.
    std::vector<char> replaceFirst = partAddPayload(0, loose("A2", {0, 9, 0}));
    // Id 0 lies within the full state of two parts, so it replaces index 0, while id 900 is
    // appended at index 3.
    applyPartAddPayload(replaceFirst.data(), parts, physics);
    std::vector<char> appendAt900 = partAddPayload(900, loose("Far", {0, 0, 9}));
    applyPartAddPayload(appendAt900.data(), parts, physics);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "A2");
    EXPECT_EQ(networkIdFromPartIndex(3), 900);
    EXPECT_EQ(physics.bodyCount(), 4);
}

TEST_F(WorldMessagesTest, PartAddWithTheDestroyedFlag)
{
    load({loose("A", {0, 0, 0})});
    RecordSpec destroyed = loose("Gone", {0, 0, 0});
    destroyed.flags = 0x08;

    // A destroyed record for an unknown id is neither appended nor mapped.
    std::vector<char> unknown = partAddPayload(50, destroyed);
    applyPartAddPayload(unknown.data(), parts, physics);
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_TRUE(worldState.world.replicated.partIndexById.empty());

    std::vector<char> known = partAddPayload(0, destroyed);
    // A destroyed record for a known id marks that part destroyed and removes its body.
    applyPartAddPayload(known.data(), parts, physics);
    EXPECT_TRUE(parts[0].destroyed);
    EXPECT_EQ(physics.bodyOf(&parts[0]), nullptr);
    EXPECT_EQ(physics.bodyCount(), 0);

    // A mapped id whose part lies beyond the world changes nothing.
    worldState.world.replicated.partIndexById[60] = 5;
    std::vector<char> beyond = partAddPayload(60, loose("X", {0, 0, 0}));
    applyPartAddPayload(beyond.data(), parts, physics);
    EXPECT_EQ(parts.size(), 1u);
}

// Part 0 is loose and moves, and its body turns kinematic. Part 2 is loose but under the Player
// folder (0x01), so it stays put and dynamic; part 3 is anchored and stays put. Id 77 is unknown.
TEST_F(WorldMessagesTest, WorldUpdateMovesOnlyLooseServerParts)
{
    RecordSpec anchored {.name = "Anchored", .position = {0, 1, 0}};
    RecordSpec player {.name = "Player", .flags = 0x01};
    RecordSpec root = loose("HumanoidRootPart", {0, 5, 0});
    root.parentId = 1;
    load({loose("Loose", {0, 0, 0}), player, root, anchored});
    // The clock value is stamped on each stored update as its receive time.
    clock = 42.0;

    // Each entry is an id, a position and a rotation; entries that leave the rotation out use its
    // default.
    std::vector<char> payload = worldUpdatePayload({
        {0, {1, 2, 3}, {0, 90, 0}},
        {2, {9, 9, 9}},
        {3, {8, 8, 8}},
        {77, {7, 7, 7}},
    });
    applyWorldUpdatePayload(payload.data(), uint32_t(payload.size()), parts, physics);

    EXPECT_EQ(parts[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(parts[0].rotation, glm::vec3(0, 90, 0));
    EXPECT_EQ(bodyType(physics.bodyOf(&parts[0])), BodyType::Kinematic);
    EXPECT_EQ(bodyPosition(physics.bodyOf(&parts[0])), glm::vec3(1, 2, 3));
    EXPECT_EQ(parts[2].position, glm::vec3(0, 5, 0));
    EXPECT_EQ(bodyType(physics.bodyOf(&parts[2])), BodyType::Dynamic);
    EXPECT_EQ(parts[3].position, glm::vec3(0, 1, 0));
    // Every known part keeps its last update, moved or not.
    ASSERT_EQ(worldState.world.replicated.pendingPartUpdates.size(), 3u);
    EXPECT_EQ(worldState.world.replicated.pendingPartUpdates.at(3).position, glm::vec3(8, 8, 8));
    EXPECT_FLOAT_EQ(worldState.world.replicated.pendingPartUpdates.at(0).receivedAt, 42.0f);
}

TEST_F(WorldMessagesTest, WorldUpdateSkipsBadEntriesAndBadLengths)
{
    load({loose("A", {0, 0, 0}), loose("B", {3, 0, 0})});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN position or an infinite rotation drops its whole entry: nothing moves and nothing is
    // stored.
    std::vector<char> payload = worldUpdatePayload({{0, {nan, 0, 0}}, {1, {1, 1, 1}, {0, inf, 0}}});
    applyWorldUpdatePayload(payload.data(), uint32_t(payload.size()), parts, physics);
    EXPECT_TRUE(worldState.world.replicated.pendingPartUpdates.empty());
    EXPECT_EQ(parts[0].position, glm::vec3(0, 0, 0));
    EXPECT_EQ(parts[1].position, glm::vec3(3, 0, 0));

    testing::internal::CaptureStderr();
    std::vector<char> good = worldUpdatePayload({{0, {5, 5, 5}}});
    // A length that does not match the size of the written entries is refused with an error, so
    // even the good entry is not applied.
    applyWorldUpdatePayload(good.data(), 27, parts, physics);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: Invalid WORLD_UPDATE packet size (not multiple of PartUpdate)\n");
    EXPECT_EQ(parts[0].position, glm::vec3(0, 0, 0));

    // A null payload of length zero changes nothing.
    applyWorldUpdatePayload(nullptr, 0, parts, physics);
    EXPECT_TRUE(worldState.world.replicated.pendingPartUpdates.empty());
}
