#pragma once

#include "script/instance_record.h"
#include "script/player_info.h"

struct lua_State;
struct Part;
class ScriptRuntime;

// The object a reference names, or a script error when it is gone:
// "instance has been destroyed", "part no longer exists" (a part out of the
// world still resolves), "player has left the game".
InstanceRecord& recordOf(lua_State* L, int objectIndex);
Part& partOf(lua_State* L, int partIndex);
PlayerInfo& playerOf(lua_State* L, int playerId);
