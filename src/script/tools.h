#pragma once

#include "script/script_ref.h"

class ScriptRuntime;

// Moves a Tool to a new parent (kind Instance: none). Equipping (a tool moving
// into a character) and the events that go with it belong here too.
void moveTool(ScriptRuntime* runtime, int toolIndex, const script::Ref& newParent);
