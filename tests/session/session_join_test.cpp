// Connecting, joining, and the rules on the order of the first messages.
#include "session_fixture.h"

#include "demo_game.h"
#include "test_website.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/finite.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "session/chat.h"
#include "session/game_connection.h"
#include "session/message_dispatch.h"
#include "session/packet_type.h"
#include "session/player_card.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "web/web_state.h"
#include "world/character.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace std::chrono_literals;
namespace ts = testserver;

TEST_F(SessionTest, JoinSendsGuestWithoutATokenAndTheSignedInNameWithOne)
{
    connectClient();
    auto join = server.frames().front();
    ASSERT_EQ(join.payload.size(), 288u);
    EXPECT_EQ(ts::textAt(join.payload, 0, 32), "Guest");
    EXPECT_EQ(ts::textAt(join.payload, 32, 256), "");
    EXPECT_TRUE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.appState, AppState::InGame);
    EXPECT_TRUE(chatHas("Joining online game..."));
    server.stop();
    resetClientState();

    ASSERT_TRUE(server.start());
    webState.serverPort = server.port();
    copyToBuffer(webState.authToken, "secret-token");
    copyToBuffer(webState.username, "Alice");
    connectClient();
    join = server.frames().front();
    EXPECT_EQ(ts::textAt(join.payload, 0, 32), "Alice");
    EXPECT_EQ(ts::textAt(join.payload, 32, 256), "secret-token");
}

TEST_F(SessionTest, FullJoinBuildsWorldCharactersAndSendsState)
{
    connectClient();
    joinDemoWorld();
    EXPECT_EQ(sessionState.connection.localPlayerId, 1);
    ASSERT_NE(sessionState.localCharacter, nullptr);
    ASSERT_EQ(sessionState.connection.playerList.size(), 2u);
    EXPECT_EQ(sessionState.playerNames[2], "Bot");
    // 9 world parts, then 8 for the local and 8 for the remote character.
    EXPECT_EQ(parts.size(), 9u + 8u + 8u);
    EXPECT_NE(sessionState.game.scriptRuntime, nullptr);
    glm::vec3 start = sessionState.localCharacter->getPosition();
    EXPECT_NEAR(start.x, 0.0f, 0.01f);
    EXPECT_NEAR(start.z, 0.0f, 0.01f);

    // The bot's torso wears the list's colour.
    int botFolder = sessionState.remoteCharacters[2]->getFolderIndex();
    bool foundTorso = false;
    for (const Part& part : parts) {
        if (part.parent == botFolder && part.name == "Torso") {
            EXPECT_NEAR(part.color.r, 0.9f, 1e-6f);
            foundTorso = true;
        }
    }
    EXPECT_TRUE(foundTorso);

    ASSERT_TRUE(server.waitForFrame(ts::type::PLAYER_STATE, 2000ms));
    auto frames = server.frames();
    const auto& state = frames.back();
    ASSERT_EQ(state.type, ts::type::PLAYER_STATE);
    EXPECT_EQ(ts::u32At(state.payload, 0), 1u);
    EXPECT_NEAR(ts::f32At(state.payload, 22), 100.0f, 1e-6f);
}

TEST_F(SessionTest, WorldStateBeforeWelcomeBuildsNoCharacterAndDropsScripts)
{
    connectClient();
    server.send(ts::worldState(ts::DemoGame::world()));
    server.send(ts::clientScript("Early", -1, "print('never')"));
    ASSERT_TRUE(stepUntil([this] { return parts.size() == 9; }));
    settle();
    EXPECT_EQ(sessionState.localCharacter, nullptr);
    EXPECT_EQ(sessionState.game.scriptRuntime, nullptr);
    EXPECT_EQ(physics.bodyCount(), 8u); // every part but the folder
}

TEST_F(SessionTest, ConnectFailuresGiveTheirReasons)
{
    std::string error;
    copyToBuffer(webState.serverHost, "not-an-address");
    EXPECT_FALSE(connectToGameServer(error));
    EXPECT_EQ(error, "Could not find the game server.");
    EXPECT_FALSE(sessionState.connection.connected);

    copyToBuffer(webState.serverHost, "");
    webState.serverPort = server.port();
    server.stop(); // nothing listens on the port any more
    EXPECT_FALSE(connectToGameServer(error));
    EXPECT_EQ(error, "Could not connect to the game server.");
    EXPECT_STREQ(webState.serverHost, "127.0.0.1"); // an empty host is refilled
    EXPECT_EQ(sessionState.connection.gameSocket, kInvalidSocket);
}

TEST_F(SessionTest, EachWorldStateGetsAFreshScriptRuntime)
{
    connectClient();
    joinDemoWorld();
    ASSERT_NE(sessionState.game.scriptRuntime, nullptr);
    scriptState.scriptOutputLines.clear();
    // A waiting script belongs to its runtime: a new world ends it.
    server.send(ts::clientScript("Waiter", -1, "wait(0.5) print('woke in the old world')"));
    server.send(ts::clientScript("Hello", -1, "print('first world')"));
    ASSERT_TRUE(stepUntil([] { return scriptState.scriptOutputLines.size() == 1; }));
    server.send(ts::worldState(ts::DemoGame::world()));
    server.send(ts::clientScript("Hello", -1, "print('second world')"));
    ASSERT_TRUE(stepUntil([] { return scriptState.scriptOutputLines.size() == 2; }));
    // The old runtime is gone, not reused: its waiting thread never wakes.
    // (Its address says nothing: the allocator may hand the same one out.)
    settle(60); // well past the old script's wait
    ASSERT_EQ(scriptState.scriptOutputLines.size(), 2u);
    EXPECT_EQ(scriptState.scriptOutputLines[0], "[Hello] first world");
    EXPECT_EQ(scriptState.scriptOutputLines[1], "[Hello] second world");
}

TEST_F(SessionTest, HandlersRefuseCarriedLengthsBeyondThePayload)
{
    connectClient();
    joinDemoWorld();
    scriptState.scriptOutputLines.clear();
    // Handed straight to the handlers, past the size rules: a header that
    // claims more bytes than there are must not be read past its end.
    std::vector<char> script(72, 0);
    uint32_t claimed = 5000;
    std::memcpy(script.data() + 68, &claimed, sizeof(claimed));
    dispatchMessage(uint8_t(PacketType::CLIENT_SCRIPT), script.data(), 72);
    std::vector<char> remote(68, 0);
    std::memcpy(remote.data() + 64, &claimed, sizeof(claimed));
    dispatchMessage(uint8_t(PacketType::REMOTE_EVENT), remote.data(), 68);
    std::vector<char> reply(9, 0);
    std::memcpy(reply.data() + 5, &claimed, sizeof(claimed));
    dispatchMessage(uint8_t(PacketType::INVOKE_RESULT), reply.data(), 9);
    settle();
    EXPECT_TRUE(scriptState.scriptOutputLines.empty());
}

// The game scripts/play runs, against the test website it runs: the bot is a
// website member, so its card loads a profile and takes a friend request.
TEST_F(SessionTest, TheDemoGamesBotIsAMemberWhoseCardTakesRequests)
{
    TestWebsite website;
    std::string error;
    ASSERT_TRUE(website.start(0, error)) << error;
    website.setDefaultAnswers();
    copyToBuffer(webState.webBase, website.base());
    copyToBuffer(webState.authToken, "play-token");
    copyToBuffer(webState.username, "Me");
    ts::DemoGame game(server, {});
    connectClient();
    ASSERT_TRUE(stepUntil([] { return sessionState.remoteCharacters.count(2) == 1; }));

    auto settled = [] {
        pollPlayerCardRequests();
        return sessionState.playerCard.pendingKind == WebRequestKind::None;
    };
    openPlayerCard(2);
    ASSERT_GT(sessionState.playerCard.userId, 0);
    EXPECT_EQ(sessionState.playerCard.pendingKind, WebRequestKind::Profile);
    ASSERT_TRUE(stepUntil(settled));
    EXPECT_EQ(sessionState.playerCard.friendCount, 2);
    sendFriendRequest();
    ASSERT_TRUE(stepUntil(settled));
    EXPECT_EQ(sessionState.playerCard.relationship, "outgoing");
    std::vector<RecordedRequest> requests = website.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/users/" + std::to_string(sessionState.playerCard.userId));
    EXPECT_EQ(requests[1].path, "/api/friends/request");
    closePlayerCard();
    sessionState.parkedWebRequests.clear();
    website.stop();
}

// A world that is one ball of absurd size, its top where the character
// lands, then a new loose part: whatever the simulation makes of it, every
// state the client sends is finite.
TEST_F(SessionTest, AHugeBallInTheWorldKeepsEverySentStateFinite)
{
    std::atomic<int> states {0}, broken {0};
    server.onFrame = [&](const ts::ReceivedFrame& frame) {
        if (frame.type != ts::type::PLAYER_STATE || frame.payload.size() < 26)
            return;
        ++states;
        // Position, yaw and health.
        for (size_t offset : {4, 8, 12, 16, 22})
            if (!std::isfinite(ts::f32At(frame.payload, offset)))
                ++broken;
    };
    connectClient();
    ts::TestPart ball;
    ball.shape = 1;
    ball.name = "Huge";
    ball.size = {3e38f, 3e38f, 3e38f};
    ball.position = {0, -1.5e38f, 0};
    server.send(ts::welcome(1));
    server.send(ts::worldState({ball}));
    ASSERT_TRUE(stepUntil([] { return sessionState.localCharacter != nullptr; }));
    ts::TestPart crate;
    crate.position = {3, 10, 0};
    crate.anchored = false;
    server.send(ts::partAdd(500, crate));
    settle(120);
    EXPECT_TRUE(isFinite(sessionState.localCharacter->getPosition()));

    // A root broken some other way is never sent, and respawns.
    Character& me = *sessionState.localCharacter;
    me.teleport({0, 20, 0});
    settle(2);
    physics.bodyOf(&parts[size_t(me.rootIndex)])->getWorldTransform().setOrigin(btVector3(std::nanf(""), 0, 0));
    physics.step(kFrameStep); // the part takes the broken position before the next send
    ASSERT_FALSE(isFinite(me.getPosition()));
    settle(3);
    EXPECT_NEAR(me.getPosition().y, 12.5f, 1.0f); // the default spawn point's root

    // Everything sent so far has reached the server once a later message has.
    uint32_t marker = 0x7fff0000;
    ASSERT_TRUE(sendPacket(sessionState.connection.gameSocket, uint8_t(PacketType::EQUIP_TOOL), &marker, sizeof(marker)));
    ASSERT_TRUE(server.waitForFrame(ts::type::EQUIP_TOOL, 2000ms));
    EXPECT_GE(states.load(), 100);
    EXPECT_EQ(broken.load(), 0);
    // The server thread counts into this test's locals: it stops here.
    server.stop();
    server.onFrame = nullptr;
}
