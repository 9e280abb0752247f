#pragma once

#include "script/script_ref.h"

struct lua_State;
class ScriptRuntime;

// Pushes the Parent of any reference, or nil.
void pushParent(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref);

// The two setters of Parent; the new parent is the value at stack slot
// `valueIndex` (a reference, nil or nothing).
void setPartParent(lua_State* L, ScriptRuntime* runtime, int partIndex, int valueIndex);
void setObjectParent(lua_State* L, ScriptRuntime* runtime, int objectIndex, int valueIndex);
