#pragma once

struct lua_State;

// Installs the datatype metatables, their constructor tables and the Enum
// table into a new state, before it is sandboxed.
void registerDatatypes(lua_State* L);
