#pragma once

#include <cstddef>
#include <cstdint>

// The most a script heap may hold; landing exactly on it is allowed.
constexpr uint64_t kScriptHeapLimit = 64ull * 1024 * 1024;

// Luau's allocator with a heap counter of scriptState as its user value. A
// refused request sets scriptState.scriptHeapRefused and comes back to the
// script that made it as Luau's memory error.
void* scriptAlloc(void* counter, void* block, size_t oldSize, size_t newSize);
