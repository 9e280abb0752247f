// The non-drawing steps of a game frame, run against a joined session.
#include "session_fixture.h"

#include "app/frame_loop.h"
#include "platform/game_clock.h"
#include "session/game_frame_steps.h"
#include "session/session_state.h"
#include "world/character.h"

#include <limits>

namespace ts = testserver;

class FrameStepsTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        connectClient();
        joinDemoWorld();
    }
    const Part* heldToolOf(const Character& character) const
    {
        if (character.heldToolIndex < 0)
            return nullptr;
        return &parts[static_cast<size_t>(character.heldToolIndex)];
    }
};

TEST_F(FrameStepsTest, HeldToolRecordsAreCheckedBeforeTheyReachCharacters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        uint8_t shape;
        ts::Vec3 size;
        bool shown;
        PartShape shape_;
    };
    const Case cases[] = {
        {1, {1, 2, 3}, true, PartShape::Ball},
        {4, {1, 2, 3}, false, PartShape::Block},   // unknown shape: not valid
        {2, {nan, 1, 1}, false, PartShape::Block}, // NaN size: not valid
        {2, {20, 0.01f, 4}, true, PartShape::Wedge},
    };
    for (const Case& c : cases) {
        server.send(ts::heldTool(2, true, c.shape, c.size, {2.0f, 0.5f, -1.0f}));
        settle();
        const Part* tool = heldToolOf(*sessionState.remoteCharacters[2]);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(!tool->destroyed, c.shown) << int(c.shape);
        EXPECT_EQ(tool->shape, c.shape_) << int(c.shape);
        EXPECT_TRUE(sessionState.remoteCharacters[2]->toolEquipped);
        if (c.shown) {
            EXPECT_EQ(tool->color, glm::vec3(1.0f, 0.5f, 0.0f));
            EXPECT_GE(tool->size.y, 0.2f);
            EXPECT_LE(tool->size.x, 8.0f);
        }
    }
    // A record for a player without a character is skipped.
    server.send(ts::heldTool(77, true, 0, {1, 1, 1}, {1, 1, 1}));
    settle();
    EXPECT_EQ(sessionState.game.heldTools.count(77), 1u);
}

TEST_F(FrameStepsTest, NullRemoteEntryIsRemovedNextFrame)
{
    sessionState.remoteCharacters[9] = nullptr;
    runGameFrameSteps(kFrameStep, CharacterInput {});
    EXPECT_EQ(sessionState.remoteCharacters.count(9), 0u);
    EXPECT_EQ(sessionState.remoteCharacters.count(2), 1u);
}

TEST_F(FrameStepsTest, OnlyTheLocalCharacterIsSimulated)
{
    // A loose crate the server last placed at its spawn stays there even
    // though nothing holds it up but the server's word.
    const Part* crate = findPart("Crate");
    ASSERT_NE(crate, nullptr);
    glm::vec3 start = crate->position;
    settle(60);
    EXPECT_NEAR(crate->position.y, start.y, 1e-3f);
    // The local character, meanwhile, has landed on the spawn.
    EXPECT_LT(sessionState.localCharacter->getPosition().y, 5.0f);
}

TEST(FrameClock, FirstStepCountsFromTheLoopNotFromStartUp)
{
    double now = 5.0; // start-up took five seconds
    setGameClockForTesting([&] { return now; });
    sessionState.lastFrameTime = 0.0f;
    startFrameClock();
    now += 0.016;
    EXPECT_NEAR(advanceFrameClock(), 0.016f, 1e-5f);
    now += 0.5; // a slow frame is not clamped
    EXPECT_NEAR(advanceFrameClock(), 0.5f, 1e-5f);
    EXPECT_NEAR(sessionState.frameDeltaTime, 0.5f, 1e-5f);
    setGameClockForTesting(nullptr);
}
