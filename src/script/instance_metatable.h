#pragma once

struct lua_State;

// Fills the registry metatable "Instance" that every object reference
// carries: member lookup, assignment, equality and text.
void registerInstanceMetatable(lua_State* L);
