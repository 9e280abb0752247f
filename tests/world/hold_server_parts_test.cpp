/*
 * Checks holdServerParts against one world of four parts. Loose server parts get kinematic bodies,
 * while character roots and anchored parts keep the body types they had. Each pending update is
 * re-applied to its part while it is at most one second old, then dropped. Updates for parts that
 * don't qualify are never applied, but they stay pending until they expire.
 */
#include "world_fixture.h"

#include "world/server_parts.h"
#include "world/physics_body.h"

namespace {

class HoldServerPartsTest : public WorldFixture {
protected:
    // Part 0 loose, 1 a "Player" folder, 2 a root inside it, 3 anchored.
    void SetUp() override
    {
        WorldFixture::SetUp();
        RecordSpec looseRecord {.name = "Crate", .anchored = false};
        RecordSpec player {.name = "Player", .flags = 0x01};
        // parentId 1 puts this part inside the Player folder, which makes it the character root
        // that holdServerParts leaves dynamic.
        RecordSpec root {.name = "HumanoidRootPart", .parentId = 1, .position = {5, 5, 5}, .anchored = false};
        RecordSpec anchored {.name = "Floor"};
        load({looseRecord, player, root, anchored});
    }

    void update(int id, glm::vec3 position)
    {
        applyWorldUpdate({{id, position}}, parts, physics);
    }
};

}

TEST_F(HoldServerPartsTest, LooseServerPartsBecomeKinematicAndCharacterRootsDoNot)
{
    holdServerParts(parts, physics);
    EXPECT_EQ(bodyType(physics.bodyOf(&parts[0])), BodyType::Kinematic);
    EXPECT_EQ(bodyType(physics.bodyOf(&parts[2])), BodyType::Dynamic);
    EXPECT_EQ(bodyType(physics.bodyOf(&parts[3])), BodyType::Static);

    // Only the root moves in the step that follows.
    physics.step(0.25f);
    EXPECT_EQ(parts[0].position, glm::vec3(0));
    EXPECT_LT(parts[2].position.y, 5.0f);
}

TEST_F(HoldServerPartsTest, AnUpdateHoldsItsPartForOneSecond)
{
    struct Case {
        double age;
        bool applied, kept;
    };
    // An update exactly 1.0 s old is still re-applied and kept; at 1.001 s it is past the hold, so
    // it is neither applied nor kept.
    const Case cases[] = {{0.0, true, true}, {0.5, true, true}, {1.0, true, true}, {1.001, false, false}};
    for (const Case& c : cases) {
        clock = 100.0;
        update(0, {1, 2, 3});
        // Something else moved the part since.
        parts[0].position = {0, 0, 0};
        clock = 100.0 + c.age;
        holdServerParts(parts, physics);
        EXPECT_EQ(parts[0].position == glm::vec3(1, 2, 3), c.applied) << c.age;
        EXPECT_EQ(worldState.world.replicated.pendingPartUpdates.count(0) == 1, c.kept) << c.age;
    }
}

TEST_F(HoldServerPartsTest, EntriesOfPartsThatDontQualifyWaitUntilTheyExpire)
{
    update(2, {9, 9, 9});
    update(3, {8, 8, 8});
    update(0, {7, 7, 7});
    // The crate would qualify but is now destroyed, part 2 is a character root and part 3 is
    // anchored, so none of the three updates may be applied.
    parts[0].destroyed = true;
    parts[0].position = {0, 0, 0};
    clock += 0.5;
    holdServerParts(parts, physics);
    EXPECT_EQ(parts[0].position, glm::vec3(0));
    EXPECT_EQ(parts[2].position, glm::vec3(5, 5, 5));
    EXPECT_EQ(parts[3].position, glm::vec3(0));
    // At 0.5 s none has expired, so all three entries remain.
    EXPECT_EQ(worldState.world.replicated.pendingPartUpdates.size(), 3u);
    // This brings the total to 1.1 s since arrival, so each entry expires and is dropped without
    // ever having been applied.
    clock += 0.6;
    holdServerParts(parts, physics);
    EXPECT_TRUE(worldState.world.replicated.pendingPartUpdates.empty());
}
