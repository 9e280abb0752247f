#pragma once

struct lua_State;

// helpers.invoke(remote, ...): the native half of RemoteFunction:InvokeServer.
int l_invoke(lua_State* L);
