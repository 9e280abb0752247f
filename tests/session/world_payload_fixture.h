#pragma once

#include "world_records.h"
#include "world/world_fixture.h"

#include "session/session_state.h"
#include "session/world_payloads.h"

#include <vector>

// The world fixture fed through the wire forms of the world messages; its
// world is the played world, the one the session's message handlers reach.
class WorldPayloadFixture : public WorldFixture {
protected:
    void load(const std::vector<RecordSpec>& records)
    {
        std::vector<char> bytes = stateRecords(records);
        loadWorldStateRecords(bytes.data(), uint32_t(records.size()), parts, physics);
    }
};
