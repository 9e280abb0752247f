#pragma once

struct lua_State;

// The shortest wait: one frame at 60 frames per second, in game time.
constexpr double kMinimumWait = 1.0 / 60.0;

// Wall time one step may spend starting scripts. Once used, what is still
// due moves to the next step, so a game that overloads itself slows itself
// down while the client keeps drawing; a single resume may still run up to
// its own run-time limit.
constexpr double kStepScriptBudgetSeconds = 0.25;

// wait and the task table.
void registerSchedulerGlobals(lua_State* L);

// Makes the running thread wait `seconds` of game time (one frame at least)
// once it yields: woken, it gets the game time that passed.
void scheduleWait(lua_State* L, double seconds);
