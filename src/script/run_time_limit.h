#pragma once

struct lua_State;

// One second of wall time per outermost resume; a script that runs longer
// without yielding is stopped with an error.
constexpr double kRunTimeLimitSeconds = 1.0;
// The most one outermost resume may hold the frame, everything it started
// included, although each overrun inside it hands its caller a fresh budget.
constexpr double kOutermostResumeLimitSeconds = 2.0 * kRunTimeLimitSeconds;

// Seconds on the client's steady clock.
double nowSeconds();

// Luau's interrupt callback: raises the run-time limit error in the running
// script thread once the outermost resume has overrun its budget.
void scriptInterrupt(lua_State* L, int gc);
