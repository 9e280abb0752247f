/*
 * Builds a default ScriptRuntime that ignores the parts and physics, and makes player syncing do
 * nothing.
 */
#include "script/client_scripts.h"

std::unique_ptr<ScriptRuntime> scriptRuntime;

void createClientScripts(std::deque<Part>&, PhysicsWorld&)
{
    scriptRuntime = std::make_unique<ScriptRuntime>();
}

void syncScriptPlayers() {}
