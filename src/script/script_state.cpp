#include "script/script_state.h"

#include <cstdio>

ScriptState scriptState;

void resetScriptState()
{
    scriptState = ScriptState {};
}

void appendScriptOutput(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::deque<std::string>& lines = scriptState.scriptOutputLines;
    lines.push_back(line.substr(0, kScriptOutputEntryBytes));
    while (lines.size() > kScriptOutputEntries)
        lines.pop_front();
}
