#pragma once

#include <deque>
#include <string>

// The newest script output entries, oldest first, for the debug overlay. Kept
// for the whole process; an entry may span lines (an error and its
// traceback).
extern std::deque<std::string> scriptOutputLines;

constexpr size_t kScriptOutputEntries = 60;
constexpr size_t kScriptOutputEntryBytes = 300;

// The client runtime's output sink: the whole line to standard output, its
// first 300 bytes to scriptOutputLines.
void appendScriptOutput(const std::string& line);
