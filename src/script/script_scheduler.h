#pragma once

struct lua_State;

// The shortest wait: one frame at 60 frames per second, in game time.
constexpr double kMinimumWait = 1.0 / 60.0;

// wait and the task table.
void registerSchedulerGlobals(lua_State* L);
