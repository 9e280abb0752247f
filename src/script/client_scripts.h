#pragma once

#include "script/script_runtime.h"

#include <deque>
#include <memory>

class PhysicsWorld;
struct Part;

// The one runtime, replaced at every full world state.
extern std::unique_ptr<ScriptRuntime> scriptRuntime;

void createClientScripts(std::deque<Part>& parts, PhysicsWorld& physics);
void syncScriptPlayers();
