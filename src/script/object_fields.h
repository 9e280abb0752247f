#pragma once

#include "script/instance_record.h"

#include <string>

struct lua_State;

// The plain stored properties of script-created objects, one table row each:
// a key of a class (or group of classes) bound to a record field, with the
// clamp, byte cap or enum type its writes go through. Properties with their
// own rules (Value, Text, Playing, ...) are handled by the caller.

// Pushes the field and returns true, or returns false when the class has no
// such row.
bool pushObjectField(lua_State* L, const InstanceRecord& record, const std::string& key);
// Stores the value at stack slot 3 and returns true; returns false when the
// class has no such row or the row is read-only for this class. Argument
// errors raise before anything is stored.
bool setObjectField(lua_State* L, InstanceRecord& record, const std::string& key);
