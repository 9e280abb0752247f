/*
 * Implements the native methods scripts call on players, characters and humanoids. Each one first
 * checks that argument 1 is an instance of the expected kind, then resolves its player through
 * playerIdOf, so a departed player raises before anything changes. The actual work is handed to
 * the runtime (setHealth, moveCharacter, moveTool, toolAction) or to the host's kick callback.
 * Server-only and own-humanoid rules are checked against the runtime's isClient and localPlayerId.
 */
#include "script/player_methods.h"

#include "script/character_moves.h"
#include "script/datatypes.h"
#include "script/object_resolvers.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/tools.h"

#include <lualib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// playerOf is called only so that it raises for an id with no player; the instance's id is what
// every caller uses as the player id.
int playerIdOf(lua_State* L, int kind, const char* typeName)
{
    const script::Ref self = checkInstanceOf(L, 1, kind, typeName);
    playerOf(L, self.id);
    return self.id;
}

} // namespace

float checkHumanoidNumber(lua_State* L, int index, const char* what)
{
    const double value = luaL_checknumber(L, index);
    if (!std::isfinite(value))
        luaL_error(L, "%s must be a finite number", what);
    // The clamp comes after the finiteness check, so 1e300 becomes FLT_MAX and -1e300 becomes
    // -FLT_MAX, and the float cast can never produce infinity.
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

int m_kick(lua_State* L)
{
    ScriptRuntime* runtime = runtimeOf(L);
    if (runtime->isClient)
        luaL_error(L, "Kick is only available to server scripts");
    const int playerId = playerIdOf(L, script::Player, "Player");
    size_t length = 0;
    // An absent message becomes empty, and the length is kept so embedded zero bytes reach the
    // callback.
    const char* message = luaL_optlstring(L, 2, "", &length);
    if (runtime->callbacks.kickPlayer)
        runtime->callbacks.kickPlayer(playerId, std::string(message, length));
    return 0;
}

int m_moveTo(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Character, "Model");
    moveCharacter(L, runtimeOf(L), playerId, checkVector3(L, 2));
    return 0;
}

int m_pivotTo(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Character, "Model");
    moveCharacter(L, runtimeOf(L), playerId, checkCFrame(L, 2).position);
    return 0;
}

int m_takeDamage(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Humanoid, "Humanoid");
    ScriptRuntime* runtime = runtimeOf(L);
    // A client may only damage the local player's humanoid; the server may damage any.
    if (runtime->isClient && playerId != runtime->localPlayerId)
        luaL_error(L, "a LocalScript can only change its own Humanoid");
    const float amount = checkHumanoidNumber(L, 2, "damage");
    // A negative amount heals: health 100 with damage -20 asks setHealth for 120.
    runtime->setHealth(playerId, runtime->players[playerId].humanoid.health - amount);
    return 0;
}

int m_equipTool(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Humanoid, "Humanoid");
    ScriptRuntime* runtime = runtimeOf(L);
    const script::Ref* tool = toRef(L, 2);
    // A ref that isn't an Object, or that names a dead object, leaves record null and raises like
    // a non-Tool.
    const InstanceRecord* record = tool && tool->kind == script::Object ? runtime->aliveObject(tool->id) : nullptr;
    if (!record || record->className != "Tool")
        luaL_error(L, "EquipTool expects a Tool");
    moveTool(runtime, tool->id, {script::Character, playerId, 0});
    return 0;
}

int m_unequipTools(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Humanoid, "Humanoid");
    runtimeOf(L)->toolAction(playerId, -1);
    return 0;
}
