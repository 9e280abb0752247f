#pragma once

struct lua_State;

// game:GetService(name): the service of that name, or an error for any name
// outside the twelve services.
int m_getService(lua_State* L);
