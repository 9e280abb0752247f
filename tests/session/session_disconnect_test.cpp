// Every way the connection ends goes through the one disconnect path.
#include "session_fixture.h"

#include "demo_game.h"

#include "session/chat.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "world/character.h"

using namespace std::chrono_literals;
namespace ts = testserver;

// Fills tool slots, stats, teams, the player list and an open player card, so that
// `expectDisconnected` can check each one is emptied.
class DisconnectTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        connectClient();
        joinDemoWorld();
        server.send(ts::tools({{1, "Sword", {}, false}}));
        server.send(ts::playerStats(1, {{"Score", "5"}}, true, "Blue", {0, 0, 1}));
        // Waits until both messages have been applied, so the checks start from non-empty tables.
        ASSERT_TRUE(
            stepUntil([] { return !sessionState.game.toolSlots.empty() && sessionState.game.teamsByPlayer.count(1); }));
        openPlayerCard(2);
    }

    // The world and the app state survive a disconnect, while session data, the script runtime and
    // the card are cleared. The 25 parts are the 9 of the world plus 8 for each of the two
    // characters.
    void expectDisconnected(const std::string& reason)
    {
        ASSERT_TRUE(stepUntil([] { return !sessionState.connection.connected; }));
        EXPECT_EQ(sessionState.disconnectMessage, reason);
        EXPECT_EQ(sessionState.appState, AppState::InGame);
        EXPECT_EQ(sessionState.connection.localPlayerId, -1);
        EXPECT_EQ(sessionState.game.scriptRuntime, nullptr);
        EXPECT_TRUE(sessionState.connection.playerList.empty());
        EXPECT_TRUE(sessionState.game.toolSlots.empty());
        EXPECT_TRUE(sessionState.game.playerStats.empty());
        EXPECT_TRUE(sessionState.game.teamsByPlayer.empty());
        // The interface closes the pause menu on its next frame.
        EXPECT_TRUE(sessionState.gameEnded);
        EXPECT_EQ(sessionState.playerCard.playerId, -1);
        // The world and the characters stay on screen behind the card.
        EXPECT_EQ(parts.size(), 25u);
        EXPECT_NE(sessionState.localCharacter, nullptr);
        EXPECT_EQ(sessionState.playerNames.count(2), 1u);
    }
};

TEST_F(DisconnectTest, KickDropsTheRestOfItsBatch)
{
    std::vector<uint8_t> batch = ts::chat(2, "Bot", "before");
    for (const auto& frame : {ts::kick("Cheating."), ts::chat(2, "Bot", "after")})
        batch.insert(batch.end(), frame.begin(), frame.end());
    // All three frames go out in one send, so the frames after the kick are already in the
    // client's buffer when it disconnects.
    server.send(batch);
    expectDisconnected("Removed from the game: Cheating.");
    EXPECT_TRUE(chatHas("before"));
    // Gives a late "after" line time to show up before its absence is checked.
    settle();
    EXPECT_FALSE(chatHas("after"));
}

TEST_F(DisconnectTest, UnreadableFrameAfterGoodOnes)
{
    std::vector<uint8_t> batch = ts::chat(2, "Bot", "first");
    for (const auto& frame : {ts::chat(2, "Bot", "second"), ts::rawFrame(30, 0, {})})
        batch.insert(batch.end(), frame.begin(), frame.end());
    // The good frames ahead of the unreadable one in the same batch are still applied.
    server.send(batch);
    expectDisconnected("The server sent data this client could not read.");
    EXPECT_TRUE(chatHas("first"));
    EXPECT_TRUE(chatHas("second"));
}

// A whole join in one read, then bytes the client can't read: the join is
// handled and then ended, so neither its script nor its player id outlive
// the disconnect.
TEST_F(SessionTest, UnreadableBytesAfterAWholeJoinEndWhatTheJoinStarted)
{
    connectClient();
    std::vector<uint8_t> batch;
    for (const auto& frame : {ts::welcome(1), ts::worldState(ts::DemoGame::world()),
                              ts::clientScript("Loop", -1, "while true do wait() end"), ts::rawFrame(30, 0, {})})
        batch.insert(batch.end(), frame.begin(), frame.end());
    server.send(batch);
    ASSERT_TRUE(stepUntil([] { return !sessionState.connection.connected; }));
    EXPECT_EQ(sessionState.disconnectMessage, "The server sent data this client could not read.");
    EXPECT_EQ(sessionState.game.scriptRuntime, nullptr);
    EXPECT_EQ(sessionState.connection.localPlayerId, -1);
    // Steps on after the disconnect, to show that nothing left in the batch brings the connection
    // or the runtime back.
    settle();
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.game.scriptRuntime, nullptr);
    // What the world state built stays on screen behind the card, as after
    // any disconnect, but nothing moves it any more.
    ASSERT_NE(sessionState.localCharacter, nullptr);
    glm::vec3 before = sessionState.localCharacter->getPosition();
    settle(30);
    EXPECT_EQ(sessionState.localCharacter->getPosition(), before);
}

TEST_F(DisconnectTest, OversizeHeaderIsUnreadable)
{
    // The header announces 70,000 bytes and no payload follows. The client disconnects on the
    // header alone and drops its buffered bytes.
    server.send(ts::rawFrame(ts::type::CHAT, 70000, {}));
    expectDisconnected("The server sent data this client could not read.");
    EXPECT_TRUE(sessionState.connection.receiveBuffer.empty());
}

TEST_F(DisconnectTest, ServerClosing)
{
    // An orderly close gives a different message from a reset.
    server.closeClient();
    expectDisconnected("The server closed the connection.");
}

TEST_F(DisconnectTest, PhysicsStopsWhileDisconnected)
{
    server.closeClient();
    ASSERT_TRUE(stepUntil([] { return !sessionState.connection.connected; }));
    glm::vec3 before = sessionState.localCharacter->getPosition();
    settle(30);
    // The character stays still because the world is no longer stepped.
    EXPECT_EQ(sessionState.localCharacter->getPosition(), before);
}

TEST_F(DisconnectTest, ResetConnectionIsALostConnection)
{
    // A reset, unlike `closeClient`, reads as a lost connection.
    server.resetClient();
    expectDisconnected("Lost connection to the game server.");
}
