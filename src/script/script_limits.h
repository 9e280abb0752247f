#pragma once

// What one script may take: bytes of heap, and time without yielding. A
// script over either limit gets an error; the runtime carries on.

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;

//-----------------------------------------------------------------------------
// [SECTION] Heap
//-----------------------------------------------------------------------------

// The most a script heap may hold; landing exactly on it is allowed.
constexpr uint64_t kScriptHeapLimit = 64ull * 1024 * 1024;

// Luau's allocator with a heap counter of scriptState as its user value. A
// refused request sets scriptState.scriptHeapRefused and comes back to the
// script that made it as Luau's memory error. Shrinking is never refused:
// host records charged to the counter may take it past the cap, and Luau
// can't fail a shrink in the middle of a collection.
void* scriptAlloc(void* counter, void* block, size_t oldSize, size_t newSize);

// What the host records scripts make are charged to the heap as: their own
// size plus what the C++ allocator and a container's node add to each.
constexpr uint64_t kHostAllocationOverhead = 48;
// The text a std::string holds outside itself, 0 while it fits inside.
uint64_t heapTextBytes(const std::string& text);

// The most data store requests a runtime keeps waiting for the backend: each
// is work for a backend shared by every server, and the host holds its
// future. InvokeServer calls have no count: each waiting one is charged to
// the heap, which bounds them.
constexpr size_t kMaxPendingDataStoreRequests = 64;
// How many InvokeServer calls may wait before the first look for calls whose
// thread was ended (RuntimeCore::nextEndedInvokeSweep).
constexpr size_t kFirstEndedInvokeSweep = 64;

//-----------------------------------------------------------------------------
// [SECTION] Run time
//-----------------------------------------------------------------------------

// One second of wall time per outermost resume; a script that runs longer
// without yielding is stopped with an error.
constexpr double kRunTimeLimitSeconds = 1.0;
// The most one outermost resume may hold the frame, everything it started
// included, although each overrun inside it hands its caller a fresh budget.
constexpr double kOutermostResumeLimitSeconds = 2.0 * kRunTimeLimitSeconds;

// Seconds on the client's steady clock, at the resolution of a few
// milliseconds.
double nowSeconds();

// Luau's interrupt callback: raises the run-time limit error in the running
// script thread once the outermost resume has overrun its budget. The first
// interrupt of an outermost resume takes its start time.
void scriptInterrupt(lua_State* L, int gc);
