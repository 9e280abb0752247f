/*
 * Logs, at most once per message kind, that a message with non-finite values was ignored. Each
 * kind has its own flag, indexed by the enum value.
 */
#include "session/nonfinite_warning.h"

#include "platform/log_lines.h"

namespace {
// The names follow NonFiniteSource's order, so the enum value indexes this array directly.
const char* const kSourceNames[] = {"PLAYER_STATE", "HUMANOID_STATE", "TELEPORT"};
bool warned[3] = {};
}

void warnNonFiniteOnce(NonFiniteSource source)
{
    int index = static_cast<int>(source);
    if (warned[index])
        return;
    // The flag is set before logging, so every later call for the same kind returns straight away.
    warned[index] = true;
    logErrorLine("WARNING: Ignoring ", kSourceNames[index], " with non-finite values");
}
