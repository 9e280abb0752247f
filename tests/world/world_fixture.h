#pragma once

#include "physics_fixture.h"
#include "world_records.h"

#include "platform/game_clock.h"
#include "session/session_state.h"
#include "session/world_payloads.h"
#include "world/network_ids.h"
#include "world/pending_part_updates.h"

// A world built from a WORLD_STATE, with the id tables and the clock reset
// around each test.
class WorldFixture : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        reset();
        setGameClockForTesting([this] { return clock; });
        sessionState.activeParts = &parts;
        sessionState.activePhysicsWorld = &physics;
    }

    void TearDown() override
    {
        reset();
        setGameClockForTesting(nullptr);
        sessionState.activeParts = nullptr;
        sessionState.activePhysicsWorld = nullptr;
    }

    void load(const std::vector<RecordSpec>& records)
    {
        std::vector<char> bytes = stateRecords(records);
        loadWorldStateRecords(bytes.data(), uint32_t(records.size()), parts, physics);
    }

    double clock = 100.0;

private:
    static void reset()
    {
        worldPartCount = 0;
        partIndexById.clear();
        pendingPartUpdates.clear();
    }
};
