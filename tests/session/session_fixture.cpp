/*
 * Implements the SessionTest fixture and `resetClientState`. SetUp clears all client-wide state,
 * injects a clock read from `clockSeconds`, rebuilds the physics world and points the web settings
 * at a freshly started test server. TearDown clears the same state and removes the clock. Tests
 * move the client forward only through `stepUntil` and `settle`, which add one fixed step to the
 * clock and run one game frame each, so game time advances only with frames. The remaining helpers
 * read session or server state, or install a `listen` global into the live script runtime.
 */
#include "session_fixture.h"

#include "demo_game.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "platform/game_clock.h"
#include "script/runtime_core.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "session/chat.h"
#include "session/game_connection.h"
#include "session/game_frame_steps.h"
#include "session/player_card.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "web/web_state.h"
#include "world/character.h"
#include "world/world_state.h"

#include <cstring>
#include <lua.h>
#include <lualib.h>
#include <thread>

using namespace std::chrono_literals;

void resetClientState()
{
    resetSessionState();
    // After the runtime is gone: the script values may only be reset with no
    // runtime alive.
    resetScriptState();
    resetLocalisationState();
    resetWebState();
    resetReplicatedWorld();
}

void SessionTest::SetUp()
{
    resetClientState();
    // Tests compare English strings such as disconnect messages and chat lines.
    localisationState.englishUi = true;
    // The clock reads this fixture's `clockSeconds`, so TearDown removes it before the fixture
    // goes away.
    setGameClockForTesting([this] { return clockSeconds; });
    physics.clear();
    parts.clear();
    physics.init();
    ASSERT_TRUE(server.start());
    // `connectToGameServer` reads the host and port from `webState`.
    copyToBuffer(webState.serverHost, "127.0.0.1");
    webState.serverPort = server.port();
}

void SessionTest::TearDown()
{
    resetClientState();
    physics.clear();
    parts.clear();
    setGameClockForTesting(nullptr);
    server.stop();
}

void SessionTest::connectClient()
{
    std::string error;
    ASSERT_TRUE(connectToGameServer(error)) << error;
    // Waiting for JOIN ensures the connection is complete and JOIN is the first frame the server
    // holds.
    ASSERT_TRUE(server.waitForFrame(testserver::type::JOIN, 2000ms));
}

bool SessionTest::stepUntil(const std::function<bool()>& done)
{
    // The limit is in real time, not game time. `done` is checked before each frame, so a
    // condition that already holds runs no frames, and a timeout returns false for the caller to
    // assert on.
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        clockSeconds += kFrameStep;
        runGameFrameSteps(kFrameStep, CharacterInput {});
        // Gives the server thread time to deliver its bytes between frames.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// With the default of 20 frames, game time moves by 20/60 of a second.
void SessionTest::settle(int frames)
{
    for (int i = 0; i < frames; ++i) {
        clockSeconds += kFrameStep;
        runGameFrameSteps(kFrameStep, CharacterInput {});
        std::this_thread::sleep_for(1ms);
    }
}

void SessionTest::joinDemoWorld()
{
    testserver::TestPlayer me {1, "Me"};
    testserver::TestPlayer bot {2, "Bot"};
    // The second colour is the one the join test finds on the bot's torso.
    bot.colors[1] = {0.9f, 0.1f, 0.1f};
    server.send(testserver::welcome(1));
    server.send(testserver::playerList({me, bot}));
    server.send(testserver::worldState(testserver::DemoGame::world()));
    server.send(testserver::playerJoin(2, "Bot"));
    // The bot's character needs `playerJoin`, the last of the four messages, so all four have been
    // handled once it exists.
    ASSERT_TRUE(stepUntil([] { return sessionState.remoteCharacters.count(2) == 1; }));
}

bool SessionTest::chatHas(const std::string& text) const
{
    for (const ChatLine& line : sessionState.chatLog) {
        if (line.text == text)
            return true;
    }
    return false;
}

const Part* SessionTest::findPart(const std::string& name) const
{
    for (const Part& part : parts) {
        // Destroyed parts are skipped, and the first live part with the name wins.
        if (part.name == name && !part.destroyed)
            return &part;
    }
    return nullptr;
}

namespace {

int listen(lua_State* L)
{
    int signalId = static_cast<int>(luaL_checkinteger(L, 1));
    luaL_checktype(L, 2, LUA_TFUNCTION);
    RuntimeCore* runtime = runtimeOf(L);
    // `lua_ref` keeps the function alive while the connection holds it.
    runtime->addConnection(signalId, 0, lua_ref(L, 2), -1);
    return 0;
}

}

void SessionTest::letScriptsListen()
{
    ASSERT_TRUE(sessionState.game.scriptRuntime);
    lua_State* L = sessionState.game.scriptRuntime->core().luaState;
    // The globals table is read-only, so it is opened just long enough to add `listen`.
    lua_setreadonly(L, LUA_GLOBALSINDEX, false);
    lua_pushcfunction(L, listen, "listen");
    lua_setglobal(L, "listen");
    lua_setreadonly(L, LUA_GLOBALSINDEX, true);
}

void SessionTest::giveToolSlots(uint32_t firstId, size_t count)
{
    // Replaces any existing slots instead of adding to them.
    sessionState.game.toolSlots.clear();
    for (size_t i = 0; i < count; ++i) {
        ToolSlot slot {};
        slot.toolId = firstId + static_cast<uint32_t>(i);
        std::strcpy(slot.name, "Tool");
        sessionState.game.toolSlots.push_back(slot);
    }
}

std::vector<uint32_t> SessionTest::equipRequests(uint32_t firstId, uint32_t range) const
{
    std::vector<uint32_t> ids;
    for (const auto& frame : server.frames()) {
        // The id is read from every frame but only kept for EQUIP_TOOL frames inside the range, in
        // the order they arrived.
        uint32_t id = testserver::u32At(frame.payload, 0);
        if (frame.type == testserver::type::EQUIP_TOOL && id >= firstId && id < firstId + range)
            ids.push_back(id);
    }
    return ids;
}
