/*
 * Turns an index or id held by a script reference into the runtime's live record, part or player,
 * raising a Luau error when it is gone.
 */
#include "script/object_resolvers.h"

#include "script/script_runtime.h"
#include "world/part.h"

#include <lualib.h>

InstanceRecord& recordOf(lua_State* L, int objectIndex)
{
    InstanceRecord* record = runtimeOf(L)->aliveObject(objectIndex);
    if (!record)
        luaL_error(L, "instance has been destroyed");
    return *record;
}

Part& partOf(lua_State* L, int partIndex)
{
    std::deque<Part>& parts = *runtimeOf(L)->parts;
    // Only the index range is checked, so a destroyed part still resolves.
    if (partIndex < 0 || partIndex >= int(parts.size()))
        luaL_error(L, "part no longer exists");
    return parts[partIndex];
}

PlayerInfo& playerOf(lua_State* L, int playerId)
{
    std::map<int, PlayerInfo>& players = runtimeOf(L)->players;
    auto player = players.find(playerId);
    if (player == players.end())
        luaL_error(L, "player has left the game");
    return player->second;
}
