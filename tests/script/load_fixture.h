#pragma once

// Scripts that keep the client busy, on a clock the test moves: a script's
// busy(seconds) takes that much time without yielding, and record(...)
// notes what ran.
#include "script_fixture.h"

#include "platform/game_clock.h"
#include "script/data_store.h"
#include "script/runtime_core.h"

#include <lua.h>
#include <lualib.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

class LoadFixture : public ScriptFixture {
protected:
    LoadFixture()
    {
        now = 0.0;
        perReading = 0.0;
        records.clear();
        setGameClockForTesting([] { return now += perReading; });
        installLoadGlobals();
    }
    ~LoadFixture() override { setGameClockForTesting(nullptr); }

    // A fresh runtime, with busy and record.
    void rebuildLoaded(ScriptCallbacks callbacks, ScriptSide side = ScriptSide::Client)
    {
        rebuild(std::move(callbacks), side);
        installLoadGlobals();
        records.clear();
    }
    void rebuildLoaded() { rebuildLoaded(recordingCallbacks()); }
    void installLoadGlobals()
    {
        installGlobal("busy", [](lua_State* L) {
            now += luaL_checknumber(L, 1);
            return 0;
        });
        installGlobal("record", [](lua_State* L) {
            records.push_back({luaL_checkinteger(L, 1), luaL_optnumber(L, 2, 0.0)});
            return 0;
        });
    }

    // The ids of the InvokeServer calls waiting for the server's reply.
    std::vector<unsigned> waitingInvokeIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& [id, thread] : runtime->core().pendingInvokes)
            ids.push_back(id);
        return ids;
    }

    // Steps once; returns the wall time the step took.
    double timedStep(float dt)
    {
        const double before = now;
        runtime->step(dt);
        return now - before;
    }
    std::vector<int> recordedIds() const
    {
        std::vector<int> ids;
        for (const auto& record : records)
            ids.push_back(record.first);
        return ids;
    }

    // A game whose own loop takes more than every step's time.
    static constexpr const char* kBusyEveryStep = R"(
        task.spawn(function()
            while true do
                task.wait()
                busy(0.3)
            end
        end)
    )";

    static inline double now = 0.0;
    // How far the clock moves at each reading, 0 unless a test sets it.
    static inline double perReading = 0.0;
    static inline std::vector<std::pair<int, double>> records;
};

// A data store whose every request is answered at once with `result`.
inline auto dataStoreAnswering(DataStoreResult result)
{
    return [result](const DataStoreRequest&) {
        std::promise<DataStoreResult> answer;
        answer.set_value(result);
        return answer.get_future();
    };
}
