// What each server message does to the session once joined.
#include "session_fixture.h"

#include "session/chat.h"
#include "session/session_state.h"
#include "world/character.h"

#include <cmath>
#include <limits>

using namespace std::chrono_literals;
namespace ts = testserver;

namespace {
// Shared quiet NaN for the tests that check non-finite numbers in a message are dropped or turned
// into 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

// Every test in this fixture starts joined: the base set-up runs first, then the client connects,
// and only then does it join the demo world.
class JoinedSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        connectClient();
        joinDemoWorld();
    }
};

// The four chats go out in order and the test waits only for the last one, so by then the muted
// one has also been handled and its absence means it was dropped. An empty sender name is shown as
// "Player" on a normal line, while sender id -1 gives a system line.
TEST_F(JoinedSessionTest, ChatRespectsMutesNamesAndSystemFlag)
{
    // Player 5 is muted before its message is sent, so the mute is in place when the chat is
    // handled.
    sessionState.mutedPlayers.insert(5);
    server.send(ts::chat(5, "Muted", "hidden"));
    server.send(ts::chat(2, "", "no name"));
    server.send(ts::chat(-1, "Server", "Joining online game..."));
    server.send(ts::chat(2, "Bot", "last"));
    ASSERT_TRUE(stepUntil([this] { return chatHas("last"); }));
    EXPECT_FALSE(chatHas("hidden"));
    const std::deque<ChatLine>& log = sessionState.chatLog;
    auto line = std::find_if(log.begin(), log.end(), [](const ChatLine& l) { return l.text == "no name"; });
    ASSERT_NE(line, sessionState.chatLog.end());
    EXPECT_EQ(line->sender, "Player");
    EXPECT_FALSE(line->system);
    // The line from sender id -1 is both named "Server" and marked as a system line.
    EXPECT_TRUE(std::any_of(sessionState.chatLog.begin(), sessionState.chatLog.end(),
                            [](const ChatLine& l) { return l.sender == "Server" && l.system; }));
}

TEST_F(JoinedSessionTest, StatsToolsAndHeldToolsAreStored)
{
    // The team colour {2, -1, 0.5} is stored as {1, 0, 0.5}: each component is clamped to 0..1.
    server.send(ts::playerStats(2, {{"Kills", "3"}, {"Deaths", "1"}, {"A", "1"}, {"B", "2"}}, true, "Red",
                                {2.0f, -1.0f, 0.5f}));
    server.send(ts::tools({{1, "Sword", {1, 1, 1}, true}, {2, "Bow", {}, false}, {3, "Wand", {}, false}}));
    server.send(ts::heldTool(2, true, 1, {1, 2, 3}, {0.5f, 0.5f, 0.5f}));
    // The held tool is the last of the three messages, so once it is stored the stats and tools
    // are stored too.
    ASSERT_TRUE(stepUntil([] { return sessionState.game.heldTools.count(2) == 1; }));
    ASSERT_EQ(sessionState.game.playerStats[2].size(), 4u);
    EXPECT_EQ(sessionState.game.playerStats[2][0].key, "Kills");
    EXPECT_EQ(sessionState.game.playerStats[2][0].value, "3");
    EXPECT_EQ(sessionState.game.teamsByPlayer[2].name, "Red");
    EXPECT_EQ(sessionState.game.teamsByPlayer[2].color, glm::vec3(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(sessionState.game.toolSlots.size(), 3u);

    // A second stats message without a team removes the team.
    server.send(ts::playerStats(2, {{"Kills", "4"}}, false));
    ASSERT_TRUE(stepUntil([] { return sessionState.game.teamsByPlayer.count(2) == 0; }));
    // Stats are replaced, not merged: the four earlier entries become the one just sent.
    EXPECT_EQ(sessionState.game.playerStats[2].size(), 1u);

    // A NaN component would pass the clamp: it becomes 0 (found by fuzzing).
    server.send(ts::playerStats(2, {}, true, "Blue", {kNaN, 0.5f, -kNaN}));
    ASSERT_TRUE(stepUntil([] { return sessionState.game.teamsByPlayer.count(2) == 1; }));
    EXPECT_EQ(sessionState.game.teamsByPlayer[2].color, glm::vec3(0.0f, 0.5f, 0.0f));
}

TEST_F(JoinedSessionTest, HumanoidStateRules)
{
    struct Case {
        float health, maxHealth;
        float expectHealth, expectMax;
    };
    // The cases run in order against the same character, so each starts from what the case before
    // it left; the last row leaves health 30 and maximum 120 for the NaN checks below.
    const Case cases[] = {
        {500, 100, 100, 100}, // capped at the new maximum
        {50, 0, 1, 1},        // maximum at least 1
        {0, 80, 80, 80},      // dies: respawns with the new maximum
        {30, 120, 30, 120},
    };
    // Walk speeds run 31, 32, 33 and 34, so the loop ends with 34.
    float walkSpeed = 30;
    for (const Case& c : cases) {
        // Each message gets its own walk speed, to tell when it has arrived.
        walkSpeed += 1;
        server.send(ts::humanoidState(c.health, c.maxHealth, walkSpeed, 15));
        // Health values are checked only after this message's walk speed shows it was applied, not
        // an earlier one.
        ASSERT_TRUE(stepUntil([&] { return sessionState.localCharacter->walkSpeed == walkSpeed; })) << c.health;
        EXPECT_FLOAT_EQ(sessionState.localCharacter->health, c.expectHealth) << c.health << "/" << c.maxHealth;
        EXPECT_FLOAT_EQ(sessionState.localCharacter->maxHealth, c.expectMax);
        EXPECT_FLOAT_EQ(sessionState.localCharacter->jumpPower, 15);
    }
    // NaN anywhere drops the whole message.
    server.send(ts::humanoidState(kNaN, 500, 99, 99));
    server.send(ts::humanoidState(40, kNaN, 99, 99));
    // A dropped message changes nothing that could be waited for, so the test settles instead of
    // stepping until a condition holds.
    settle();
    EXPECT_FLOAT_EQ(sessionState.localCharacter->health, 30);
    EXPECT_FLOAT_EQ(sessionState.localCharacter->maxHealth, 120);
    EXPECT_FLOAT_EQ(sessionState.localCharacter->walkSpeed, walkSpeed);
}

TEST_F(JoinedSessionTest, TeleportAndRemoteStateIgnoreNonFiniteNumbers)
{
    server.send(ts::teleport({30, 8, -20}));
    // Waits until the first, finite teleport has moved the local character to about x = 30.
    ASSERT_TRUE(stepUntil([] { return std::abs(sessionState.localCharacter->getPosition().x - 30.0f) < 0.5f; }));
    server.send(ts::teleport({kNaN, 0, 0}));
    server.send(ts::playerState(2, {kNaN, 1, 1}, 0, false, false, 100));
    server.send(ts::playerState(2, {5, 3, 5}, 90, true, false, 42));
    // Health 42 comes only from the last message, so the NaN teleport and NaN player state sent
    // before it have been handled by then.
    ASSERT_TRUE(stepUntil([] { return sessionState.remoteCharacters[2]->health == 42.0f; }));
    EXPECT_TRUE(std::isfinite(sessionState.localCharacter->getPosition().x));
    // No part may end up at a non-finite position after the NaN messages.
    for (const Part& part : parts)
        EXPECT_TRUE(std::isfinite(part.position.x) && std::isfinite(part.position.y)) << part.name;
}

// Of five joins only id 3 is added. Id 1001 and id -1 (as uint32_t) are refused, id 1 is the local
// player, and id 2 is already there, so it is not added a second time.
TEST_F(JoinedSessionTest, PlayerJoinAndLeaveRules)
{
    server.send(ts::playerJoin(1001, "Big"));
    server.send(ts::playerJoin(static_cast<uint32_t>(-1), "Negative"));
    server.send(ts::playerJoin(1, "Me again"));
    server.send(ts::playerJoin(2, "Bot twice"));
    server.send(ts::playerJoin(3, "Carol"));
    ASSERT_TRUE(stepUntil([] { return sessionState.remoteCharacters.count(3) == 1; }));
    // Two remote characters: the bot with id 2 that was already there, and Carol with id 3.
    EXPECT_EQ(sessionState.remoteCharacters.size(), 2u);
    EXPECT_EQ(sessionState.remoteCharacters.count(1001), 0u);

    // The folder index is read before the leave message, because the leave removes the character's
    // entry.
    int carolFolder = sessionState.remoteCharacters[3]->getFolderIndex();
    server.send(ts::playerLeave(3));
    ASSERT_TRUE(stepUntil([] { return sessionState.remoteCharacters.count(3) == 0; }));
    // A leave posts a chat line and forgets the player's name.
    EXPECT_TRUE(chatHas("Carol left the game."));
    EXPECT_EQ(sessionState.playerNames.count(3), 0u);
    // Its parts stay in the world, retired.
    EXPECT_TRUE(parts[carolFolder].destroyed);
    // Every part whose parent is Carol's folder is marked destroyed along with the folder.
    for (const Part& part : parts) {
        if (part.parent == carolFolder) {
            EXPECT_TRUE(part.destroyed) << part.name;
        }
    }
}

// Ids 1 and 2 are already known from joining, so only Dana, id 4, is announced.
TEST_F(JoinedSessionTest, LaterPlayerListsAnnounceNewcomersOnly)
{
    ts::TestPlayer me {1, "Me"}, bot {2, "Bot"}, dana {4, "Dana"};
    server.send(ts::playerList({me, bot, dana}));
    ASSERT_TRUE(stepUntil([] { return sessionState.connection.playerList.size() == 3; }));
    EXPECT_TRUE(chatHas("Dana joined the game."));
    EXPECT_FALSE(chatHas("Bot joined the game."));
    EXPECT_FALSE(chatHas("Me joined the game."));

    std::vector<ts::TestPlayer> crowd;
    for (int i = 0; i < 100; ++i)
        crowd.push_back({10 + i, "P" + std::to_string(i)});
    // A list of 100 players is not kept (the list ends up empty), while the 99-player list below
    // is kept whole.
    server.send(ts::playerList(crowd));
    ASSERT_TRUE(stepUntil([] { return sessionState.connection.playerList.empty(); }))
        << "a list of 100 empties the player list";
    crowd.pop_back();
    server.send(ts::playerList(crowd));
    ASSERT_TRUE(stepUntil([] { return sessionState.connection.playerList.size() == 99; }));
}

TEST_F(JoinedSessionTest, PartAddAndWorldUpdateReachTheWorld)
{
    ts::TestPart added;
    added.name = "Added";
    added.position = {1, 2, 3};
    server.send(ts::partAdd(900, added));
    // One update entry: id 3 goes to position (7, 9, 7) with rotation (0, 45, 0).
    server.send(ts::worldUpdate({{3, {{7, 9, 7}, {0, 45, 0}}}}));
    ASSERT_TRUE(stepUntil([this] { return findPart("Added") != nullptr; }));
    ASSERT_TRUE(stepUntil([this] { return std::abs(parts[3].position.x - 7.0f) < 1e-4f; }));
    // The update moves part 3 but keeps its other fields, such as its name.
    EXPECT_EQ(parts[3].name, "Spinner");
}
