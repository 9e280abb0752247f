#pragma once

#include "script/script_runtime.h"

#include <deque>
#include <memory>

struct Part;
class PhysicsWorld;

// A fresh runtime for a new world, with the client's host slots filled and
// the player list handed over. A previous runtime is destroyed first: two
// client runtimes must never exist at once (they share a heap counter).
void createClientScripts(std::deque<Part>& parts, PhysicsWorld& physics);

// Destroys the runtime, if any.
void resetScriptRuntime();

// Whether the frame steps the runtime: there is one, and the local
// character it acts for. What waits in its queue of the server's messages
// runs only then.
bool clientScriptsStep();

// Brings the runtime's players in line with the session's player list: new
// entries join, missing ones leave; known players are not updated.
void syncScriptPlayers();
