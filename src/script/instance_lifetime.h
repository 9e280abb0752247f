#pragma once

struct lua_State;

// The most parts scripts may bring the world to, and the most objects a
// runtime keeps (destroyed ones included).
constexpr int kScriptPartLimit = 480;
constexpr int kObjectLimit = 4096;

// Instance.new(className [, parent]).
int l_instanceNew(lua_State* L);
