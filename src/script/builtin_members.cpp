// The members of the built-in kinds, kind by kind. A key a kind doesn't hold
// goes on to the receiver's children, so only these spellings are members.
#include "script/builtin_members.h"

#include "script/character_moves.h"
#include "script/data_store.h"
#include "script/datatypes.h"
#include "script/enums.h"
#include "script/event_members.h"
#include "script/instance_methods.h"
#include "script/object_resolvers.h"
#include "script/part_properties.h"
#include "script/player_methods.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/service_methods.h"
#include "script/sound_methods.h"
#include "script/tree_methods.h"
#include "script/tween_methods.h"

#include <algorithm>
#include <lualib.h>

namespace {

// Upper bound for WalkSpeed and JumpPower in setHumanoidProperty, which clamps to 0..200: 250 is
// stored as 200 and -5 as 0.
constexpr float kMaxMovementValue = 200.0f;
// Every root part reports this same size; only its position depends on the player.
const glm::vec3 kRootPartSize {2.0f, 5.0f, 1.0f};

// PlaybackState items a tween reports.
constexpr int kPlaybackPlaying = 1;
// Any tween that is not playing, including an index outside the tween list, reports Completed (3);
// a playing one reports Playing (1).
constexpr int kPlaybackCompleted = 3;

// A row of kKindMethods: it matches when both kind and key are equal; debugName is what pushMethod
// is given for the function.
struct KindMethod {
    int kind;
    const char* key;
    lua_CFunction function;
    const char* debugName;
};

// Searched in order and the first match wins. One function may serve several keys or kinds, as
// m_getChildren does for Teams.GetTeams.
const KindMethod kKindMethods[] = {
    {script::DataModel, "GetService", m_getService, "GetService"},
    {script::Workspace, "Raycast", m_raycast, "Raycast"},
    {script::Players, "GetPlayers", m_getPlayers, "GetPlayers"},
    {script::Players, "GetPlayerFromCharacter", m_getPlayerFromCharacter, "GetPlayerFromCharacter"},
    {script::Chat, "Broadcast", m_chatBroadcast, "Broadcast"},
    {script::RunService, "IsServer", m_isServer, "IsServer"},
    {script::RunService, "IsClient", m_isClient, "IsClient"},
    {script::RunService, "IsStudio", m_isStudio, "IsStudio"},
    {script::UserInputService, "IsKeyDown", m_isKeyDown, "IsKeyDown"},
    {script::Debris, "AddItem", m_debrisAddItem, "AddItem"},
    {script::Teams, "GetTeams", m_getChildren, "GetTeams"},
    {script::SoundService, "PlayLocalSound", m_playLocalSound, "PlayLocalSound"},
    {script::DataStoreService, "GetDataStore", m_getDataStore, "GetDataStore"},
    {script::Part, "ApplyImpulse", m_applyImpulse, "ApplyImpulse"},
    {script::Part, "Destroy", m_destroy, "Destroy"},
    {script::Part, "Clone", m_clone, "Clone"},
    {script::Player, "Kick", m_kick, "Kick"},
    {script::Character, "MoveTo", m_moveTo, "MoveTo"},
    {script::Character, "PivotTo", m_pivotTo, "PivotTo"},
    {script::Humanoid, "TakeDamage", m_takeDamage, "TakeDamage"},
    {script::Humanoid, "EquipTool", m_equipTool, "EquipTool"},
    {script::Humanoid, "UnequipTools", m_unequipTools, "UnequipTools"},
    {script::TweenService, "Create", m_tweenCreate, "Create"},
    {script::Tween, "Play", m_tweenPlay, "Play"},
    {script::Tween, "Cancel", m_tweenCancel, "Cancel"},
    {script::Tween, "Pause", m_tweenCancel, "Pause"},
};

struct ServiceChild {
    const char* key;
    int kind;
};

// Keys of the DataModel that give a service ref directly, with id 0, without any tree lookup.
const ServiceChild kDataModelServices[] = {
    {"Workspace", script::Workspace},
    {"Players", script::Players},
    {"ReplicatedStorage", script::ReplicatedStorage},
};

struct HelperMember {
    const char* key;
    const char* helper;
};

// Each DataStore method key maps to a helper name handed to pushHelper, not to a C function.
const HelperMember kDataStoreMembers[] = {
    {"GetAsync", "getAsync"},
    {"SetAsync", "setAsync"},
    {"UpdateAsync", "updateAsync"},
    {"RemoveAsync", "removeAsync"},
    {"IncrementAsync", "incrementAsync"},
};

bool pushKindMethod(lua_State* L, int kind, const std::string& key)
{
    // Linear scan; false lets pushBuiltinMember go on to event members.
    for (const KindMethod& method : kKindMethods) {
        if (method.kind == kind && key == method.key)
            return pushMethod(L, method.function, method.debugName);
    }
    return false;
}

bool pushServiceMember(lua_State* L, ScriptRuntime* runtime, int kind, const std::string& key)
{
    if (kind == script::DataModel) {
        for (const ServiceChild& service : kDataModelServices) {
            if (key == service.key) {
                pushRef(L, service.kind, 0, 0);
                return true;
            }
        }
    }
    if (kind == script::Players && key == "LocalPlayer") {
        // LocalPlayer is nil in a server runtime and when the local id has no entry in players.
        // True is returned either way, so the key never falls through to children.
        if (runtime->isClient && runtime->players.count(runtime->localPlayerId))
            pushRef(L, script::Player, runtime->localPlayerId, 0);
        else
            lua_pushnil(L);
        return true;
    }
    return false;
}

bool isTeam(ScriptRuntime* runtime, int objectIndex)
{
    // A team is an object that aliveObject returns and whose class is Team; anything aliveObject
    // gives null for, or of another class, counts as no team.
    const InstanceRecord* record = runtime->aliveObject(objectIndex);
    return record && record->className == "Team";
}

bool pushPlayerMember(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key)
{
    const PlayerInfo& player = playerOf(L, playerId);
    // Team and PlayerGui each have a second branch that pushes nil when the first one's condition
    // fails, so those keys always answer here. Neutral is the opposite of the Team check, so a
    // player whose team object was removed is neutral.
    if (key == "UserId")
        lua_pushnumber(L, player.userId);
    else if (key == "DisplayName")
        lua_pushlstring(L, player.name.data(), player.name.size());
    else if (key == "Character")
        pushRef(L, script::Character, playerId, 0);
    else if (key == "Backpack")
        pushRef(L, script::Backpack, playerId, 0);
    else if (key == "Team" && isTeam(runtime, player.team))
        pushRef(L, script::Object, player.team, 0);
    else if (key == "Team")
        lua_pushnil(L);
    else if (key == "Neutral")
        lua_pushboolean(L, !isTeam(runtime, player.team));
    else if (key == "PlayerGui" && runtime->isClient && playerId == runtime->localPlayerId)
        pushRef(L, script::PlayerGui, playerId, 0);
    else if (key == "PlayerGui")
        lua_pushnil(L);
    else
        return false;
    return true;
}

bool pushCharacterMember(lua_State* L, int playerId, const std::string& key)
{
    // The returned player is discarded; the call runs before any key is compared.
    playerOf(L, playerId);
    if (key == "Humanoid")
        pushRef(L, script::Humanoid, playerId, 0);
    else if (key == "HumanoidRootPart" || key == "PrimaryPart")
        pushRef(L, script::RootPart, playerId, 0);
    else
        return false;
    return true;
}

bool pushHumanoidMember(lua_State* L, int playerId, const std::string& key)
{
    const HumanoidState& humanoid = playerOf(L, playerId).humanoid;
    if (key == "Health")
        lua_pushnumber(L, humanoid.health);
    else if (key == "MaxHealth")
        lua_pushnumber(L, humanoid.maxHealth);
    else if (key == "WalkSpeed")
        lua_pushnumber(L, humanoid.walkSpeed);
    else if (key == "JumpPower")
        lua_pushnumber(L, humanoid.jumpPower);
    else
        return false;
    return true;
}

bool pushRootPartMember(lua_State* L, int playerId, const std::string& key)
{
    // Position is copied once; CFrame pairs it with the identity rotation, so a root part never
    // reports a turn.
    const glm::vec3 position = playerOf(L, playerId).position;
    if (key == "Position")
        pushVector3(L, position);
    else if (key == "CFrame")
        pushCFrame(L, CFrame {position, glm::mat3(1.0f)});
    else if (key == "Size")
        pushVector3(L, kRootPartSize);
    else
        return false;
    return true;
}

bool pushTweenMember(lua_State* L, ScriptRuntime* runtime, int tweenIndex, const std::string& key)
{
    if (key != "PlaybackState")
        return false;
    // An index outside the tween list is treated as not playing rather than read.
    bool playing = tweenIndex >= 0 && tweenIndex < int(runtime->tweens.size()) && runtime->tweens[tweenIndex].playing;
    pushEnumItem(L, PlaybackState, playing ? kPlaybackPlaying : kPlaybackCompleted);
    return true;
}

bool pushDataStoreMember(lua_State* L, const std::string& key)
{
    for (const HelperMember& member : kDataStoreMembers) {
        if (key == member.key)
            return pushHelper(L, member.helper);
    }
    return false;
}

bool pushOwnMember(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref, const std::string& key)
{
    // Kinds with no case here, services among them, go to pushServiceMember, which answers only
    // DataModel children and Players.LocalPlayer and returns false for the rest.
    switch (ref.kind) {
    case script::Part:
        return pushPartMember(L, runtime, ref.id, key);
    case script::Player:
        return pushPlayerMember(L, runtime, ref.id, key);
    case script::Character:
        return pushCharacterMember(L, ref.id, key);
    case script::Humanoid:
        return pushHumanoidMember(L, ref.id, key);
    case script::RootPart:
        return pushRootPartMember(L, ref.id, key);
    case script::Tween:
        return pushTweenMember(L, runtime, ref.id, key);
    case script::DataStore:
        return pushDataStoreMember(L, key);
    default:
        return pushServiceMember(L, runtime, ref.kind, key);
    }
}

} // namespace

bool pushBuiltinMember(lua_State* L, ScriptRuntime* runtime, const script::Ref& ref, const std::string& key)
{
    // The first true wins: an own member hides a method or event of the same key, and a method
    // hides an event.
    return pushOwnMember(L, runtime, ref, key) || pushKindMethod(L, ref.kind, key) ||
           pushEventMember(L, runtime, ref, key);
}

void setPlayerProperty(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key)
{
    PlayerInfo& player = playerOf(L, playerId);
    // luaL_error does not return, so on a client nothing below runs and the team stays as it was.
    if (runtime->isClient)
        luaL_error(L, "teams can only be changed by server Scripts");
    // Neutral = true clears the team to -1; Neutral = false leaves it unchanged. Any other key is
    // taken as Team: nil clears it, otherwise the value must be a ref to a live Team object.
    if (key == "Neutral") {
        if (lua_toboolean(L, 3))
            player.team = -1;
    } else if (lua_isnoneornil(L, 3)) {
        player.team = -1;
    } else {
        const script::Ref* team = toRef(L, 3);
        if (!team || team->kind != script::Object || !isTeam(runtime, team->id))
            luaL_error(L, "Team must be a Team or nil");
        player.team = team->id;
    }
    // Fires after every accepted assignment, including Neutral = false, which changed nothing.
    if (runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}

void setHumanoidProperty(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key)
{
    playerOf(L, playerId);
    // Checks run in this order: the player, ownership on a client, that argument 3 is a number,
    // then the key, so a wrong type is reported before an unknown key.
    if (runtime->isClient && playerId != runtime->localPlayerId)
        luaL_error(L, "a LocalScript can only change its own Humanoid");
    luaL_checknumber(L, 3);
    const bool known = key == "Health" || key == "MaxHealth" || key == "WalkSpeed" || key == "JumpPower";
    if (!known)
        luaL_error(L, "%s is not a settable property of Humanoid", key.c_str());
    const float value = checkHumanoidNumber(L, 3, key.c_str());
    // Health goes through setHealth and returns, so this function does not fire humanoidChanged
    // for it.
    if (key == "Health") {
        runtime->setHealth(playerId, value);
        return;
    }
    HumanoidState& humanoid = playerOf(L, playerId).humanoid;
    if (key == "MaxHealth") {
        // MaxHealth values under 1 are stored as 1, and Health is pulled down with it: Health 80
        // with MaxHealth set to 50 gives 50/50.
        humanoid.maxHealth = std::max(value, 1.0f);
        humanoid.health = std::min(humanoid.health, humanoid.maxHealth);
    } else if (key == "WalkSpeed" || key == "JumpPower") {
        // Even a client's own Humanoid cannot take these two; only the server may set them.
        if (runtime->isClient)
            luaL_error(L, "set %s from a server Script (the server checks movement against its own values)",
                key.c_str());
        float& field = key == "WalkSpeed" ? humanoid.walkSpeed : humanoid.jumpPower;
        field = std::clamp(value, 0.0f, kMaxMovementValue);
    }
    if (runtime->callbacks.humanoidChanged)
        runtime->callbacks.humanoidChanged(playerId, humanoid);
}

void setRootPartProperty(lua_State* L, ScriptRuntime* runtime, int playerId, const std::string& key)
{
    playerOf(L, playerId);
    // Position takes a Vector3; for any other key a CFrame is read and its rotation dropped.
    // moveCharacter then places the character.
    glm::vec3 position = key == "Position" ? checkVector3(L, 3) : checkCFrame(L, 3).position;
    moveCharacter(L, runtime, playerId, position);
}
