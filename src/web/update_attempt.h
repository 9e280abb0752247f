#pragma once

#include <cstddef>
#include <string>

// What an update makes beside an install: one private folder per attempt,
// ".<install name>.update-XXXXXX", holding the unpacked package as
// "install" (after the swap, the previous install; parked under the swap's
// name while three renames swap it).
constexpr const char* kAttemptSuffix = ".update-";
constexpr const char* kAttemptInstall = "install";
constexpr size_t kUniqueNameBytes = 6;

// How the name of every attempt's folder beside `installFolder` begins.
std::string attemptPrefix(const std::string& installFolder);

// Whether the folder an executable lies in belongs to an update attempt
// rather than being an install at its own path: an attempt's folder beside
// an install, or an install unpacked, kept or parked in one. Recovery moves
// or removes those folders, so nothing may be registered to run from them.
bool liesInUpdateAttempt(const std::string& folder);
