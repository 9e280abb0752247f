#pragma once

#include "world_records.h"
#include "world/world_fixture.h"

#include "session/session_state.h"
#include "session/world_payloads.h"

#include <vector>

// The world fixture fed through the wire forms of the world messages, as the
// session's world, the one its message handlers reach.
class WorldPayloadFixture : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        sessionState.activeParts = &parts;
        sessionState.activePhysicsWorld = &physics;
    }

    void TearDown() override
    {
        WorldFixture::TearDown();
        sessionState.activeParts = nullptr;
        sessionState.activePhysicsWorld = nullptr;
    }

    void load(const std::vector<RecordSpec>& records)
    {
        std::vector<char> bytes = stateRecords(records);
        loadWorldStateRecords(bytes.data(), uint32_t(records.size()), parts, physics);
    }
};
