#pragma once

#include "script/instance_record.h"
#include "script/script_ref.h"

#include <string>

struct lua_State;
class ScriptRuntime;

// The event members that hand out Signal references, and the members of the
// Signal and Connection references themselves. Each pushes the member and
// returns true, or returns false when the key names none. The owner of an
// event is resolved first, so a gone part or player raises its error.
bool pushEventMember(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref, const std::string& key);
// The events of a script-created object of the record's class.
bool pushObjectEvent(lua_State* L, const InstanceRecord& record, int objectIndex, const std::string& key);
