#pragma once

// A client session against the test game server on loopback: the real
// session code, the real physics world, frames stepped by hand with a fixed
// step and an injected clock.

#include "messages.h"
#include "test_game_server.h"
#include "world/part.h"
#include "world/physics_world.h"
#include "world/world_state.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects and waits for the server to see JOIN.
    void connectClient();
    // Runs game frames until `done` holds (at most five seconds of real time).
    bool stepUntil(const std::function<bool()>& done);
    // Runs a few frames so what the server sent has arrived.
    void settle(int frames = 20);
    // WELCOME (id 1), a player list, the demo world and the bot joining.
    void joinDemoWorld();

    bool chatHas(const std::string& text) const;
    const Part* findPart(const std::string& name) const;

    // Gives the scripts of the current runtime a global listen(signalId, f)
    // that connects f to a signal of object 0 (12 is InputBegan, 13
    // InputEnded), as the input service does for game scripts.
    static void letScriptsListen();
    // `count` tool slots with ids from `firstId` on.
    static void giveToolSlots(uint32_t firstId, size_t count);
    // The tool ids of the EQUIP_TOOL messages the server got within
    // [firstId, firstId + range).
    std::vector<uint32_t> equipRequests(uint32_t firstId, uint32_t range) const;

    testserver::TestGameServer server;
    std::deque<Part>& parts = worldState.world.parts;
    PhysicsWorld& physics = worldState.world.physics;
    double clockSeconds = 100.0;

    static constexpr float kFrameStep = 1.0f / 60.0f;
};

// The session, interface and website values back at their start values,
// through the same resets the client uses, and the world's id tables emptied.
void resetClientState();
