#pragma once

#include <cstddef>
#include <cstdint>

// Bytes held by the script heaps of each side. A runtime zeroes its side's
// counter when it is built, so a side must destroy its old runtime first.
extern uint64_t clientScriptHeapBytes;
extern uint64_t serverScriptHeapBytes;

// The most a script heap may hold; landing exactly on it is allowed.
constexpr uint64_t kScriptHeapLimit = 64ull * 1024 * 1024;

// Set when a request was refused. Luau paces its collector by growth, so a
// heap stuck at the cap would never be collected: the runtime runs a full
// collection at its next safe point instead.
extern bool scriptHeapRefused;

// Luau's allocator with the counter as its user value. A refused request
// comes back to the script that made it as Luau's memory error.
void* scriptAlloc(void* counter, void* block, size_t oldSize, size_t newSize);
