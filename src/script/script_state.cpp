/*
 * Holds the process-wide ScriptState and routes the client's script output: whatever the log
 * budget lets through goes to standard output, flushed at once, and every line also goes, cut to
 * whole characters, into the overlay's list.
 */
#include "script/script_state.h"

#include "platform/character_cut.h"
#include "platform/game_clock.h"

#include <cstdio>

namespace {

void writeToLog(const std::string& text)
{
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

ScriptState scriptState;

void resetScriptState()
{
    scriptState = ScriptState {};
}

void appendScriptOutput(const std::string& line, uint64_t restBytes)
{
    writeToLog(scriptState.scriptLog.offer(line, gameClockSeconds(), restBytes));
    std::deque<std::string>& lines = scriptState.scriptOutputLines;
    lines.push_back(cutToWholeCharacters(line, kScriptOutputEntryBytes));
    // Beyond kScriptOutputEntries the oldest entries are dropped first, so the list stays bounded
    // for the whole process.
    while (lines.size() > kScriptOutputEntries)
        lines.pop_front();
}

void finishScriptLog()
{
    writeToLog(scriptState.scriptLog.finish());
}
