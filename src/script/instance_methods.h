#pragma once

struct lua_State;

// Clone and Destroy of parts and script-created objects; any other receiver
// raises "<ClassName> cannot be cloned" / "cannot be destroyed".
int m_clone(lua_State* L);
int m_destroy(lua_State* L);
// part:ApplyImpulse(impulse): only bodies the simulation moves take it.
int m_applyImpulse(lua_State* L);
