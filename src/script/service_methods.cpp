/*
 * Lua-callable methods of the DataModel and its services, each taking the receiver as argument 1
 * and further arguments from 2. Each reaches the runtime through runtimeOf(L). Players, parts and
 * services are returned as handles made by pushRef (a kind and an index), not as pointers. Host
 * questions such as chat and key state go through optional callbacks, which are skipped or
 * answered false when unset.
 */
#include "script/service_methods.h"

#include "script/datatypes.h"
#include "script/enums.h"
#include "script/object_names.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <lualib.h>

namespace {

// Broadcast text is cut to this many bytes before it reaches the chat callback.
constexpr size_t kBroadcastBytes = 200;
constexpr double kDefaultDebrisLifetime = 10.0;

// Turns a hit's part pointer into the index that handles use, by comparing addresses in order; -1
// when no part matches, which the raycast answers with nil.
int findPartIndex(const std::deque<Part>& parts, const Part* part)
{
    for (int i = 0; i < int(parts.size()); ++i) {
        if (&parts[i] == part)
            return i;
    }
    return -1;
}

} // namespace

int m_getService(lua_State* L)
{
    checkInstance(L, 1);
    const std::string name = checkText(L, 2);
    // Walks the kind numbers from Workspace to SoundService, so only kinds numbered within that
    // range can be found; the first whose name matches wins.
    for (int kind = script::Workspace; kind <= script::SoundService; ++kind) {
        if (serviceName(kind) == name) {
            pushRef(L, kind, 0, 0);
            return 1;
        }
    }
    // luaL_error does not return; the return below only satisfies the signature.
    luaL_error(L, "'%s' is not a supported service", name.c_str());
    return 0;
}

int m_raycast(lua_State* L)
{
    const glm::vec3 origin = checkVector3(L, 2);
    const glm::vec3 direction = checkVector3(L, 3);
    // A NaN length compares false too, so no cast ever sees one.
    if (!(glm::length(direction) > 0.0f)) {
        lua_pushnil(L);
        return 1;
    }
    ScriptRuntime* runtime = runtimeOf(L);
    RaycastHit hit;
    int partIndex = -1;
    // The cast runs along the segment from origin to origin + direction, so the direction's length
    // is the reach: (0,0,5) finds nothing beyond 5 units.
    if (runtime->physics->raycast(origin, origin + direction, hit) && hit.part)
        partIndex = findPartIndex(*runtime->parts, hit.part);
    if (partIndex < 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_createtable(L, 0, 4);
    pushRef(L, script::Part, partIndex, 0);
    lua_setfield(L, -2, "Instance");
    pushVector3(L, hit.point);
    lua_setfield(L, -2, "Position");
    pushVector3(L, hit.normal);
    lua_setfield(L, -2, "Normal");
    // Distance runs from the origin to the hit point.
    lua_pushnumber(L, glm::length(hit.point - origin));
    lua_setfield(L, -2, "Distance");
    return 1;
}

int m_getPlayers(lua_State* L)
{
    const script::Ref self = checkInstance(L, 1);
    const ScriptRuntime* runtime = runtimeOf(L);
    // On a Team: only the players on it.
    const bool ofTeam = self.kind == script::Object;
    // A team's size isn't known ahead, so no array slots are reserved for it.
    lua_createtable(L, ofTeam ? 0 : int(runtime->players.size()), 0);
    int slot = 1;
    for (const auto& entry : runtime->players) {
        if (ofTeam && entry.second.team != self.id)
            continue;
        pushRef(L, script::Player, entry.first, 0);
        lua_rawseti(L, -2, slot++);
    }
    return 1;
}

int m_getPlayerFromCharacter(lua_State* L)
{
    const script::Ref* character = toRef(L, 2);
    // A character shares its player's id, so that id must still be among the players.
    if (character && character->kind == script::Character && runtimeOf(L)->players.count(character->id))
        pushRef(L, script::Player, character->id, 0);
    else
        lua_pushnil(L);
    return 1;
}

int m_chatBroadcast(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    ScriptRuntime* runtime = runtimeOf(L);
    if (runtime->isClient)
        luaL_error(L, "Chat:Broadcast is only available to server scripts");
    if (runtime->callbacks.chatLine)
        runtime->callbacks.chatLine(std::string(text, std::min(length, kBroadcastBytes)));
    return 0;
}

int m_isServer(lua_State* L)
{
    lua_pushboolean(L, !runtimeOf(L)->isClient);
    return 1;
}

int m_isClient(lua_State* L)
{
    lua_pushboolean(L, runtimeOf(L)->isClient);
    return 1;
}

int m_isStudio(lua_State* L)
{
    lua_pushboolean(L, false);
    return 1;
}

int m_isKeyDown(lua_State* L)
{
    int keyCode = checkEnumArg(L, 2, KeyCode);
    const ScriptRuntime* runtime = runtimeOf(L);
    // Answers false when the host gave no key callback.
    lua_pushboolean(L, runtime->callbacks.isKeyDown && runtime->callbacks.isKeyDown(keyCode));
    return 1;
}

int m_debrisAddItem(lua_State* L)
{
    const script::Ref item = checkInstance(L, 2);
    const double lifetime = luaL_optnumber(L, 3, kDefaultDebrisLifetime);
    // The work is left to a Lua helper; any error it raises propagates through lua_call to the
    // script.
    pushHelper(L, "addItem");
    pushRef(L, item);
    lua_pushnumber(L, lifetime);
    lua_call(L, 2, 0);
    return 0;
}
