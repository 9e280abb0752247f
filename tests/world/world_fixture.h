#pragma once

#include "part_spec.h"
#include "physics_fixture.h"

#include "platform/game_clock.h"
#include "world/server_parts.h"
#include "world/world_state.h"

#include <vector>

// A world built from a full world state, with the id tables and the clock
// reset around each test.
class WorldFixture : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        reset();
        setGameClockForTesting([this] { return clock; });
    }

    void TearDown() override
    {
        reset();
        setGameClockForTesting(nullptr);
        PhysicsFixture::TearDown();
    }

    void load(const std::vector<RecordSpec>& records)
    {
        loadWorldState(
            uint32_t(records.size()), [&records](uint32_t index) { return partFromSpec(records[index]); }, parts,
            physics);
    }

    double clock = 100.0;

private:
    static void reset() { resetReplicatedWorld(); }
};
