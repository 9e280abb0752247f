#pragma once

// A runtime for the script benchmarks: scripts hand it a function to time
// through the global bench(f), which runs on a thread of the host's own.
#include "script/runtime_core.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <lua.h>
#include <lualib.h>

#include <deque>
#include <memory>
#include <string>

// A runtime over a world of 50 parts (or as many as asked, the Baseplate in
// the middle), or over the parts given.
class ScriptBench {
public:
    explicit ScriptBench(int partCount = 50)
    {
        for (int i = 0; i < partCount; ++i) {
            Part part;
            part.name = i == partCount / 2 ? "Baseplate" : "Part" + std::to_string(i);
            parts.push_back(part);
        }
        start();
    }

    explicit ScriptBench(std::deque<Part> world)
        : parts(std::move(world))
    {
        start();
    }

    ~ScriptBench()
    {
        runtime.reset();
        physics.clear();
    }

    // Calls the kept function (or another kept earlier) with n.
    void call(int n) { call(functionRef, n); }

    void call(int function, int n)
    {
        lua_State* L = caller;
        lua_getref(L, function);
        lua_pushinteger(L, n);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }

    std::deque<Part> parts;
    PhysicsWorld physics;
    std::unique_ptr<ScriptRuntime> runtime;
    int functionRef = 0;
    std::string error;
    lua_State* caller = nullptr;
    int callerRef = 0;

private:
    void start()
    {
        physics.init();
        runtime = std::make_unique<ScriptRuntime>(parts, physics, ScriptCallbacks {}, ScriptSide::Client, 1);
        // The timed calls run outside any step, as the host's own work, and
        // that time is the side's until its next step, whatever the runtime:
        // a step first, so the scripts added next start at once.
        runtime->step(0.0f);
        lua_State* L = runtime->core().luaState;
        lua_setreadonly(L, LUA_GLOBALSINDEX, false);
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, keepFunction, "bench", 1);
        lua_setglobal(L, "bench");
        lua_setreadonly(L, LUA_GLOBALSINDEX, true);
        // Script code never runs on the main state; the timed functions run
        // on a thread of their own.
        caller = lua_newthread(L);
        callerRef = lua_ref(L, -1);
        lua_pop(L, 1);
    }

    static int keepFunction(lua_State* L)
    {
        auto* self = static_cast<ScriptBench*>(lua_tolightuserdata(L, lua_upvalueindex(1)));
        self->functionRef = lua_ref(L, 1);
        return 0;
    }
};
