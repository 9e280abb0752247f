#pragma once

struct lua_State;

// The methods of the DataModel and the services, called with method syntax
// (the receiver is argument 1).

// game:GetService(name): the service of that name, or an error for any name
// outside the twelve services.
int m_getService(lua_State* L);
// workspace:Raycast(origin, direction): nil, or a table of Instance,
// Position, Normal and Distance for the nearest hit on the segment.
int m_raycast(lua_State* L);
// Players:GetPlayers(), or Team:GetPlayers() for the players on that team.
int m_getPlayers(lua_State* L);
int m_getPlayerFromCharacter(lua_State* L);
// Server only.
int m_chatBroadcast(lua_State* L);
int m_isServer(lua_State* L);
int m_isClient(lua_State* L);
int m_isStudio(lua_State* L);
int m_isKeyDown(lua_State* L);
// Debris:AddItem(item [, lifetime = 10]).
int m_debrisAddItem(lua_State* L);
