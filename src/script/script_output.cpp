/*
 * Echoes each script line to standard output at once and keeps the newest 60 in memory, each cut
 * to 300 bytes.
 */
#include "script/script_output.h"

#include <cstdio>

std::deque<std::string> scriptOutputLines;

void appendScriptOutput(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    scriptOutputLines.push_back(line.substr(0, kScriptOutputEntryBytes));
    while (scriptOutputLines.size() > kScriptOutputEntries)
        scriptOutputLines.pop_front();
}
