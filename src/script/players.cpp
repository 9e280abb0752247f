// The runtime's player table, fed by the application.
#include "script/character_moves.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/signal_ids.h"
#include "script/tools.h"

#include <algorithm>
#include <cmath>
#include <lua.h>
#include <lualib.h>

void ScriptRuntime::playerAdded(int playerId, const std::string& name, int userId)
{
    PlayerInfo& player = players[playerId];
    player.name = name;
    player.userId = userId;
    player.humanoid = PlayerInfo().humanoid;
    player.team = -1;
    if (!isClient) {
        autoAssignTeam(playerId);
        giveStarterTools(playerId);
    }
    fire(SignalId::PlayerAdded, 0, [playerId](lua_State* L) {
        pushRef(L, script::Player, playerId, 0);
        return 1;
    });
}

void ScriptRuntime::autoAssignTeam(int playerId)
{
    int chosen = -1;
    int fewest = 0;
    for (int i = 0; i < int(objects.size()); ++i) {
        const InstanceRecord& team = objects[i];
        if (!team.alive || team.className != "Team" || team.parent.kind != script::Teams || !team.autoAssignable)
            continue;
        int members = int(std::count_if(players.begin(), players.end(),
                                         [i](const auto& entry) { return entry.second.team == i; }));
        if (chosen < 0 || members < fewest) {
            chosen = i;
            fewest = members;
        }
    }
    players[playerId].team = chosen;
    if (chosen >= 0 && callbacks.objectsChanged)
        callbacks.objectsChanged();
}

void ScriptRuntime::giveStarterTools(int playerId)
{
    // Collected first: the copies are appended to the same list.
    std::vector<int> starters;
    for (int i = 0; i < int(objects.size()); ++i) {
        if (objects[i].alive && objects[i].className == "Tool" && objects[i].parent.kind == script::StarterPack)
            starters.push_back(i);
    }
    for (int tool : starters) {
        int copy = cloneObject(tool);
        if (copy >= 0)
            moveTool(this, copy, {script::Backpack, playerId, 0});
    }
}

void ScriptRuntime::playerRemoving(int playerId)
{
    if (!players.count(playerId))
        return;
    // Handlers still see the player.
    fire(SignalId::PlayerRemoving, 0, [playerId](lua_State* L) {
        pushRef(L, script::Player, playerId, 0);
        return 1;
    });
    players.erase(playerId);
    std::erase_if(touching, [playerId](const std::pair<int, int>& contact) { return contact.second == playerId; });

    for (int i = 0; i < int(objects.size()); ++i) {
        const script::Ref& parent = objects[i].parent;
        bool ownedByPlayer = parent.kind == script::Player || parent.kind == script::Character ||
                             parent.kind == script::PlayerGui || parent.kind == script::Backpack;
        if (objects[i].alive && ownedByPlayer && parent.id == playerId)
            destroyObject(i);
    }

    auto died = connections.find({SignalId::Died, playerId});
    if (died != connections.end()) {
        for (const SignalConnection& connection : died->second)
            lua_unref(luaState, connection.functionRef);
        connections.erase(died);
    }
}

void ScriptRuntime::setPlayerPosition(int playerId, const glm::vec3& position)
{
    auto player = players.find(playerId);
    if (player == players.end())
        return;
    player->second.position = position;
    player->second.hasCharacter = true;
}

void ScriptRuntime::setHumanoidState(int playerId, const HumanoidState& state)
{
    auto player = players.find(playerId);
    if (player != players.end())
        player->second.humanoid = state;
}

void ScriptRuntime::inputEvent(bool began, int keyCode, int userInputType, bool gameProcessed)
{
    fire(began ? SignalId::InputBegan : SignalId::InputEnded, 0,
         [keyCode, userInputType, gameProcessed](lua_State* L) {
             pushRef(L, script::InputObject, keyCode, userInputType);
             lua_pushboolean(L, gameProcessed);
             return 2;
         });
}

void ScriptRuntime::setHealth(int playerId, float health)
{
    auto player = players.find(playerId);
    if (player == players.end())
        return;
    // NaN would pass the clamp below and every death test after it; the
    // infinities clamp like any other number.
    if (std::isnan(health))
        return;
    HumanoidState& humanoid = player->second.humanoid;
    float old = humanoid.health;
    humanoid.health = std::clamp(health, 0.0f, humanoid.maxHealth);
    if (callbacks.humanoidChanged)
        callbacks.humanoidChanged(playerId, humanoid);
    if (humanoid.health > 0.0f || old <= 0.0f)
        return;
    fire(SignalId::Died, playerId, [](lua_State*) { return 0; });
    // Handlers may have run anything, the player's departure included.
    player = players.find(playerId);
    if (player != players.end())
        player->second.humanoid.health = player->second.humanoid.maxHealth;
}

void moveCharacter(lua_State* L, ScriptRuntime* runtime, int playerId, const glm::vec3& position)
{
    if (runtime->isClient)
        luaL_error(L, "move characters from a server Script (the server undoes moves made on the client)");
    runtime->players[playerId].position = position;
    if (runtime->callbacks.moveCharacter)
        runtime->callbacks.moveCharacter(playerId, position);
}
