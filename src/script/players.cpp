// Players: the runtime's player table, fed by the application, and the
// Player kind scripts see, with its PlayerGui and Backpack.
//
// [SECTION] The player table
// [SECTION] Player (kind rows)
// [SECTION] Place in the tree
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "script/signal_ids.h"
#include "script/subtree_index.h"

#include <algorithm>
#include <cmath>
#include <lua.h>
#include <lualib.h>

using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] The player table
//-----------------------------------------------------------------------------

void RuntimeCore::playerAdded(int playerId, const std::string& name, int userId)
{
    // Only listedPlayers changes here; the entry itself is not made now but queued with
    // acceptServerWork.
    listedPlayers.insert(playerId);
    acceptServerWork(ServerWork::playerAdded(playerId, name, userId));
}

void RuntimeCore::enterPlayer(int playerId, const std::string& name, int userId)
{
    // operator[] creates the entry when absent. A re-entering id keeps its old position and
    // hasCharacter, while its name, userId, humanoid and team are reset.
    PlayerInfo& player = players[playerId];
    player.name = name;
    player.userId = userId;
    player.humanoid = PlayerInfo().humanoid;
    player.team = -1;
    treeChanged();
    // Team assignment and starter tools happen only on the server; a client's entry stays neutral
    // and gets no tools here.
    if (!isClient) {
        autoAssignTeam(playerId);
        giveStarterTools(playerId);
    }
}

void RuntimeCore::autoAssignTeam(int playerId)
{
    // Picks the live, auto-assignable Team directly under Teams that has the fewest members. Only
    // a strictly smaller count replaces the choice, so ties go to the lowest index: teams 3 and 7
    // with 2 and 1 members choose 7, and with 1 and 1 they choose 3. The entering player's team is
    // already -1, so it counts toward no team.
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
    // With no candidate the player stays neutral (-1) and no change is announced.
    players[playerId].team = chosen;
    if (chosen >= 0 && callbacks.objectsChanged)
        callbacks.objectsChanged();
}

void RuntimeCore::giveStarterTools(int playerId)
{
    // Collected first: the copies are appended to the same list.
    std::vector<int> starters;
    // Only live Tools parented directly to StarterPack qualify; tools nested deeper are not
    // collected.
    for (int i = 0; i < int(objects.size()); ++i) {
        if (objects[i].alive && objects[i].className == "Tool" && objects[i].parent.kind == script::StarterPack)
            starters.push_back(i);
    }
    for (int tool : starters) {
        // A failed clone (negative index) is skipped, and each copy goes into this player's
        // Backpack.
        int copy = cloneObject(tool);
        if (copy >= 0)
            moveTool(this, copy, {script::Backpack, playerId, 0});
    }
}

void RuntimeCore::playerRemoving(int playerId)
{
    listedPlayers.erase(playerId);
    acceptServerWork(ServerWork::playerRemoving(playerId));
}

void RuntimeCore::removePlayer(int playerId)
{
    // The entry is erased first. Every live object whose parent is an ofPlayer kind with this id
    // is then destroyed, whether it sits in the Player, the Backpack or the PlayerGui.
    players.erase(playerId);
    treeChanged();
    forgetPlayerTouches(playerId);

    SubtreeIndex tree;
    for (int i = 0; i < int(objects.size()); ++i) {
        const script::Ref& parent = objects[i].parent;
        if (objects[i].alive && kindOf(parent.kind).ofPlayer && parent.id == playerId)
            destroyObject(i, tree);
    }

    // Died connections keyed by this player id are dropped so they can't fire for a later player
    // given the same id.
    dropConnections(SignalId::Died, playerId);
}

void RuntimeCore::setPlayerPosition(int playerId, const glm::vec3& position)
{
    auto player = players.find(playerId);
    // Reports for unknown ids are ignored; hasCharacter turns true only on the first report for a
    // listed player and is never cleared here.
    if (player == players.end())
        return;
    player->second.position = position;
    player->second.hasCharacter = true;
}

void RuntimeCore::setHumanoidState(int playerId, const HumanoidState& state)
{
    auto player = players.find(playerId);
    // Like positions, states for unknown ids are dropped.
    if (player != players.end())
        player->second.humanoid = state;
}

void RuntimeCore::inputEvent(bool began, int keyCode, int userInputType, bool gameProcessed)
{
    // Fired under id 0. Each listener gets an InputObject ref built from keyCode and
    // userInputType, plus the gameProcessed flag, which is why the pusher returns 2.
    fire(began ? SignalId::InputBegan : SignalId::InputEnded, 0,
         [keyCode, userInputType, gameProcessed](lua_State* L) {
             pushRef(L, script::InputObject, keyCode, userInputType);
             lua_pushboolean(L, gameProcessed);
             return 2;
         });
}

//-----------------------------------------------------------------------------
// [SECTION] Player (kind rows)
//-----------------------------------------------------------------------------

namespace {

bool isTeam(RuntimeCore* runtime, int objectIndex)
{
    // aliveObject yields null for a dead or unknown index, so -1 and destroyed Teams both fail.
    const InstanceRecord* record = runtime->aliveObject(objectIndex);
    return record && record->className == "Team";
}

void getUserId(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushnumber(L, playerOf(L, self.id).userId);
}

void getDisplayName(lua_State* L, RuntimeCore*, const Ref& self)
{
    const std::string& name = playerOf(L, self.id).name;
    lua_pushlstring(L, name.data(), name.size());
}

void getCharacter(lua_State* L, RuntimeCore*, const Ref& self)
{
    // The Character ref is pushed even before hasCharacter is set; it carries only the player id.
    pushRef(L, script::Character, self.id, 0);
}

void getBackpack(lua_State* L, RuntimeCore*, const Ref& self)
{
    pushRef(L, script::Backpack, self.id, 0);
}

// Only the client's own player has a PlayerGui.
void getPlayerGui(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    if (runtime->isClient && self.id == runtime->localPlayerId)
        pushRef(L, script::PlayerGui, self.id, 0);
    else
        lua_pushnil(L);
}

void getTeam(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    // A stored index whose object died or is no longer a Team reads as nil, so a destroyed Team
    // leaves its players effectively neutral without their team field being rewritten.
    const int team = playerOf(L, self.id).team;
    if (isTeam(runtime, team))
        pushRef(L, script::Object, team, 0);
    else
        lua_pushnil(L);
}

// Teams are the server's to hand out.
PlayerInfo& playerForTeamChange(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    // The player is resolved before the side check, so a departed player's error wins even on the
    // client.
    PlayerInfo& player = playerOf(L, self.id);
    if (runtime->isClient)
        luaL_error(L, "teams can only be changed by server Scripts");
    return player;
}

void setTeam(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    PlayerInfo& player = playerForTeamChange(L, runtime, self);
    if (lua_isnoneornil(L, 3)) {
        player.team = -1;
        return;
    }
    // Anything other than a live Team Object raises; setting nil instead clears the team (above).
    const Ref* team = toRef(L, 3);
    if (!team || team->kind != script::Object || !isTeam(runtime, team->id))
        luaL_error(L, "Team must be a Team or nil");
    player.team = team->id;
}

void getNeutral(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    // Neutral is derived from the team's validity, not stored, so it always agrees with Team.
    lua_pushboolean(L, !isTeam(runtime, playerOf(L, self.id).team));
}

void setNeutral(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    PlayerInfo& player = playerForTeamChange(L, runtime, self);
    // Setting Neutral to false changes nothing; a neutral player only gets a team by assigning
    // Team.
    if (lua_toboolean(L, 3))
        player.team = -1;
}

// Rows without a setter are read-only; Team and Neutral are the only writable rows and both are
// flagged kAnnounced.
const MemberRow kPlayerMembers[] = {
    {"UserId", getUserId, nullptr},
    {"DisplayName", getDisplayName, nullptr},
    {"Character", getCharacter, nullptr},
    {"Backpack", getBackpack, nullptr},
    {"Team", getTeam, setTeam, kAnnounced},
    {"Neutral", getNeutral, setNeutral, kAnnounced},
    {"PlayerGui", getPlayerGui, nullptr},
};

// Same checks as m_kick, except that the side is tested before the receiver, so a client gets the
// Kick error even when argument 1 is wrong.
int playerKick(lua_State* L)
{
    RuntimeCore* runtime = runtimeOf(L);
    if (runtime->isClient)
        luaL_error(L, "Kick is only available to server scripts");
    const Ref self = checkInstanceOf(L, 1, script::Player, "Player");
    playerOf(L, self.id);
    size_t length = 0;
    const char* message = luaL_optlstring(L, 2, "", &length);
    if (runtime->callbacks.kickPlayer)
        runtime->callbacks.kickPlayer(self.id, std::string(message, length));
    return 0;
}

const MethodRow kPlayerMethods[] = {
    {"Kick", playerKick},
};

// Nothing is pushed; the call exists only so that a departed player raises.
void resolvePlayer(lua_State* L, const Ref& self)
{
    playerOf(L, self.id);
}

// Team changes show in the player list.
void announcePlayer(RuntimeCore* runtime, const Ref&)
{
    // A missing callback makes the announcement a no-op.
    if (runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}

//-----------------------------------------------------------------------------
// [SECTION] Place in the tree
//-----------------------------------------------------------------------------

std::string playerName(const RuntimeCore& runtime, const Ref& self)
{
    // A departed player's name reads as the empty string instead of raising.
    auto player = runtime.players.find(self.id);
    return player == runtime.players.end() ? "" : player->second.name;
}

bool playersParent(const RuntimeCore&, const Ref&, Ref& parent)
{
    // Every player is parented to the single Players service.
    parent = {script::Players, 0, 0};
    return true;
}

// Only the client's own player has a PlayerGui.
void playerChildren(const RuntimeCore& runtime, const Ref& self, std::vector<Ref>& out)
{
    // Objects parented to the player come first, then the Backpack, then the PlayerGui for the
    // local player on a client.
    runtime.collectChildObjects(self, out);
    out.push_back({script::Backpack, self.id, 0});
    if (runtime.isClient && self.id == runtime.localPlayerId)
        out.push_back({script::PlayerGui, self.id, 0});
}

bool playerParent(const RuntimeCore&, const Ref& self, Ref& parent)
{
    // Both containers hang off the Player whose id they share.
    parent = {script::Player, self.id, 0};
    return true;
}

} // namespace

// The kind row for players: members, the Kick method, resolve and announce hooks, and its place in
// the tree, flagged ofPlayer so removePlayer clears what it holds.
const InstanceKind kPlayerKind {
    .kind = script::Player,
    .members = kPlayerMembers,
    .methods = kPlayerMethods,
    .resolve = resolvePlayer,
    .announce = announcePlayer,
    .className = "Player",
    .name = playerName,
    .parent = playersParent,
    .children = playerChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsAnyObject,
    .ofPlayer = true,
};

const InstanceKind& playerKind()
{
    return kPlayerKind;
}

// A player's two containers, named by the player id; their members are
// every instance's.
const InstanceKind kPlayerGuiKind {
    .kind = script::PlayerGui,
    .className = "PlayerGui",
    .name = nameIsClassName,
    .parent = playerParent,
    .children = childObjects,
    .isA = noOtherClass,
    .acceptsObject = acceptsAnyObject,
    .ofPlayer = true,
};

const InstanceKind& playerGuiKind()
{
    return kPlayerGuiKind;
}

// Of the three player kinds shown, only the Backpack is marked as holding tools.
const InstanceKind kBackpackKind {
    .kind = script::Backpack,
    .className = "Backpack",
    .name = nameIsClassName,
    .parent = playerParent,
    .children = childObjects,
    .isA = noOtherClass,
    .acceptsObject = acceptsAnyObject,
    .holdsTools = true,
    .ofPlayer = true,
};

const InstanceKind& backpackKind()
{
    return kBackpackKind;
}
