/*
 * Feeds the world loader and part updates with records whose numbers the physics simulation can't
 * use, and checks that the world keeps running. Parts with broken positions, sizes or rotations
 * (NaN, infinity, zero or negative sizes) get no physics body. Huge sizes are clamped to
 * kMaxBodySize, and parts beyond the simulated range also get no body. Afterwards a loose crate, a
 * character and a newly added part are stepped, and each must stay finite and come to rest on the
 * floor.
 */
#include "world_fixture.h"

#include "platform/finite.h"
#include "world/character.h"
#include "world/physics_body.h"
#include "world/server_parts.h"

#include <btBulletCollisionCommon.h>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

using BadWorldInputTest = WorldFixture;

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Builds an unanchored crate record; size and rotation default to a unit cube with no turn.
RecordSpec loose(glm::vec3 position, glm::vec3 size = glm::vec3(1), glm::vec3 rotation = glm::vec3(0))
{
    return {.name = "Crate", .position = position, .size = size, .rotation = rotation, .anchored = false};
}

}

// One record with broken numbers must not take the simulation down with it.
TEST_F(BadWorldInputTest, PartsWithBrokenNumbersGetNoBodyAndTheWorldStaysSound)
{
    const RecordSpec broken[] = {
        loose({kNan, 5, 0}),
        loose({0, kInf, 0}),
        loose({0, 5, 0}, {1, 1, kNan}),
        loose({0, 5, 0}, {1, kInf, 1}),
        loose({0, 5, 0}, {0, 1, 1}),
        loose({0, 5, 0}, {1, -2, 1}),
        loose({0, 5, 0}, glm::vec3(1), {0, kNan, 0}),
        loose({0, 5, 0}, glm::vec3(1), {-kInf, 0, 0}),
    };
    RecordSpec floor {.name = "Floor", .position = {0, -0.5f, 0}, .size = {50, 1, 50}};
    std::vector<RecordSpec> records {floor, loose({0, 3, 0})};
    for (const RecordSpec& r : broken) {
        records.push_back(r);
        // The size after push_back is 3 for the first broken record, so its shape is 0 and the
        // shapes then cycle through the three values.
        records.back().shape = PartShape(records.size() % 3); // blocks, balls and wedges
    }
    load(records);
    // Index 0 is the floor and index 1 the sound crate; every record after them is broken.
    for (size_t i = 2; i < parts.size(); ++i)
        EXPECT_EQ(physics.bodyOf(&parts[i]), nullptr) << i;

    // A later part update with a NaN position is held to the same rule as loaded records.
    applyPartUpdate(500, partFromSpec(loose({0, kNan, 0})), parts, physics);
    EXPECT_EQ(physics.bodyOf(&parts.back()), nullptr);

    run(2.0f);
    // The sound crate starts 3 up and must settle at 0.5, half its height above the floor top at y
    // 0.
    EXPECT_NEAR(parts[1].position.y, 0.5f, 0.05f);
    EXPECT_LT(parts[1].position.y, 3.0f);
    EXPECT_TRUE(isFinite(parts[1].position));
    EXPECT_TRUE(isFinite(parts[1].rotation));
}

// Sizes and positions beyond what the simulation computes in floats: the
// sizes are clamped, the far parts get no body, and a character and a new
// loose part in that world stay finite and on their floor.
TEST_F(BadWorldInputTest, HugeAndFarPartsLeaveTheSimulationFinite)
{
    struct Case {
        RecordSpec record;
        bool body;
    };
    RecordSpec floor {.name = "Floor", .position = {0, -0.5f, 0}, .size = {50, 1, 50}};
    const Case cases[] = {
        {{.name = "HugeBall", .shape = PartShape::Ball, .position = {0, -2e6f, 0}, .size = glm::vec3(3e38f)}, true},
        {{.name = "HugeBlock", .position = {0, -5e6f, 0}, .size = {3e38f, 1, 3e38f}}, true},
        {{.name = "HugeWedge", .shape = PartShape::Wedge, .position = {4e6f, 0, 0}, .size = glm::vec3(1e30f)}, true},
        {{.name = "HighBall", .shape = PartShape::Ball, .position = {0, 1e30f, 0}}, false},
        {{.name = "FarBlock", .position = {-3e38f, 0, 0}}, false},
        {{.name = "JustOutOfRange", .position = {0, 0, 1.01e7f}}, false},
    };
    std::vector<RecordSpec> records {floor};
    for (const Case& c : cases)
        records.push_back(c.record);
    load(records);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Part& part = parts[i + 1];
        // The huge-size records still get a body; those placed at 1e30, at -3e38 or just past 1e7
        // do not.
        ASSERT_EQ(physics.bodyOf(&part) != nullptr, cases[i].body) << part.name;
        if (!physics.bodyOf(&part))
            continue;
        btVector3 low, high;
        physics.shapeOf(&part)->getAabb(btTransform::getIdentity(), low, high);
        // A box's diagonal is at most sqrt(3) times its largest side, so every clamped shape must
        // fit within that multiple of kMaxBodySize, allowing 1 % slack.
        EXPECT_LE((high - low).length(), 1.01f * std::sqrt(3.0f) * kMaxBodySize) << part.name;
    }

    // The character spawns at the origin with white in each of its six colour slots.
    Character character({0, 0, 0}, &physics, &parts, glm::vec3(1), glm::vec3(1), glm::vec3(1), glm::vec3(1),
                        glm::vec3(1), glm::vec3(1));
    applyPartUpdate(100, partFromSpec(loose({3, 4, 0})), parts, physics);
    for (int frame = 0; frame < 120; ++frame) {
        // The character walks forward for the first half second only, then stands, so the final
        // position is a resting one.
        character.handleInput(frame < 30, false, false, false, false, 90.0f, 0.0f, 1.0f / 60.0f);
        physics.step(1.0f / 60.0f);
        character.update(1.0f / 60.0f, nullptr);
        ASSERT_TRUE(isFinite(character.getPosition())) << frame;
    }
    // 2.5 is the root height of a character standing on a floor whose top is at y 0.
    EXPECT_NEAR(character.getPosition().y, 2.5f, 0.05f);
    EXPECT_NEAR(parts.back().position.y, 0.5f, 0.05f);
    for (const Part& part : parts)
        EXPECT_TRUE(!physics.bodyOf(&part) || isFinite(part.position)) << part.name;
}
