#pragma once

#include <cstddef>

// The calling thread's native stack: its whole size and the bytes still free
// below the caller's frame. Code that nests on behalf of untrusted input
// checks these before nesting further, since running out is a crash, not an
// error.
size_t nativeStackSize();
size_t nativeStackLeft();
