/*
 * Checks retirePlayerFolder on a six-part world. Retiring a player folder destroys the folder and
 * its direct children, drops their bodies, and leaves them invisible, anchored and non-colliding.
 * Deeper descendants keep their bodies, and an index that is no player folder changes nothing.
 */
#include "world_fixture.h"

#include "world/player_parts.h"

namespace {

class PlayerPartsTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // 0 a model, 1 a "Player" folder with children 2, 3 and an already
        // destroyed 4; 5 is a grandchild through 3.
        RecordSpec model {.name = "Model", .flags = 0x01};
        RecordSpec player {.name = "Player", .flags = 0x01};
        RecordSpec root {.name = "HumanoidRootPart", .parentId = 1, .anchored = false};
        RecordSpec torso {.name = "Torso", .parentId = 1};
        RecordSpec gone {.name = "Old", .parentId = 1, .flags = 0x08};
        RecordSpec hat {.name = "Hat", .parentId = 3};
        load({model, player, root, torso, gone, hat});
    }
};

}

TEST_F(PlayerPartsTest, TheFolderAndItsDirectChildrenLeaveTheWorld)
{
    int bodiesBefore = physics.bodyCount();
    // The folder record loads without a body, like the 0x01 records in the full-state test, so
    // retiring frees only the bodies of parts 2 and 3, and the count falls by two.
    retirePlayerFolder(parts, physics, 1, 7);
    for (int index : {1, 2, 3}) {
        const Part& part = parts[index];
        EXPECT_TRUE(part.destroyed) << index;
        EXPECT_EQ(physics.bodyOf(&part), nullptr) << index;
        EXPECT_EQ(part.transparency, 1.0f) << index;
        EXPECT_TRUE(part.anchored) << index;
        EXPECT_FALSE(part.canCollide) << index;
    }
    EXPECT_FALSE(parts[5].destroyed);
    EXPECT_NE(physics.bodyOf(&parts[5]), nullptr);
    EXPECT_EQ(physics.bodyCount(), bodiesBefore - 2);
    // Retiring marks parts rather than erasing them, so all six entries remain.
    EXPECT_EQ(parts.size(), 6u);
}

TEST_F(PlayerPartsTest, AFolderThatIsNoPlayerFolderRetiresNothing)
{
    struct Case {
        int folder;
        std::string warning;
    };
    // Indices 0 and 3 exist but are a model and a plain part, so each draws a warning naming
    // player 7; -1 and 6 lie outside the six parts and pass silently.
    const Case cases[] = {
        {0, "WARNING: getFolderIndex returned invalid folder for player 7\n"},
        {3, "WARNING: getFolderIndex returned invalid folder for player 7\n"},
        {-1, ""},
        {6, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        retirePlayerFolder(parts, physics, c.folder, 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.folder;
    }
    // Index 4 is left out because it was loaded already destroyed.
    for (int index : {0, 1, 2, 3, 5})
        EXPECT_FALSE(parts[index].destroyed) << index;
}
