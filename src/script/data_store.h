#pragma once

struct lua_State;

// helpers.dataRequest(op, store, key [, value]): the native half of the
// data-store methods.
int l_dataRequest(lua_State* L);
