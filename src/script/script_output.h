#pragma once

#include <cstddef>
#include <string>

constexpr size_t kScriptOutputEntries = 60;
constexpr size_t kScriptOutputEntryBytes = 300;

// The client runtime's output sink: the whole line to standard output, its
// first 300 bytes to scriptState.scriptOutputLines.
void appendScriptOutput(const std::string& line);
