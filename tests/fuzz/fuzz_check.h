#pragma once

#include <cstdio>
#include <cstdlib>

// A reader's own promise broken by some input: reported and stopped like a
// crash, so libFuzzer keeps the input and the corpus replay fails on it.
[[noreturn]] inline void fuzzCheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "Fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? void(0) : fuzzCheckFailed(#condition, __FILE__, __LINE__))
