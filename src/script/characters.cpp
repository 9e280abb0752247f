// A player's character as scripts see it: the Model, its Humanoid and its
// HumanoidRootPart. All three are named by the player id and resolve the
// player first, so a player who left raises "player has left the game".
//
// [SECTION] Health and moves
// [SECTION] Character (Model)
// [SECTION] Humanoid
// [SECTION] HumanoidRootPart
// [SECTION] Place in the tree
#include "script/datatypes.h"
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "script/signal_ids.h"

#include <lualib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] Health and moves
//-----------------------------------------------------------------------------

void RuntimeCore::setHealth(int playerId, float health)
{
    // An unknown player id changes nothing and raises nothing.
    auto player = players.find(playerId);
    if (player == players.end())
        return;
    // NaN would pass the clamp below and every death test after it; the
    // infinities clamp like any other number.
    if (std::isnan(health))
        return;
    HumanoidState& humanoid = player->second.humanoid;
    float old = humanoid.health;
    // Clamped to [0, maxHealth]: with a maximum of 100, 150 stores 100 and -5 stores 0.
    humanoid.health = std::clamp(health, 0.0f, humanoid.maxHealth);
    if (callbacks.humanoidChanged)
        callbacks.humanoidChanged(playerId, humanoid);
    // Died fires only on the drop from above zero to zero; a humanoid already at zero that is set
    // to zero again doesn't fire.
    if (humanoid.health > 0.0f || old <= 0.0f)
        return;
    fire(SignalId::Died, playerId, [](lua_State*) { return 0; });
    // Handlers may have run anything, the player's departure included.
    player = players.find(playerId);
    if (player != players.end())
        player->second.humanoid.health = player->second.humanoid.maxHealth;
}

void moveCharacter(lua_State* L, RuntimeCore* runtime, int playerId, const glm::vec3& position)
{
    // luaL_error does not return, so a client runtime never writes the position.
    if (runtime->isClient)
        luaL_error(L, "move characters from a server Script (the server undoes moves made on the client)");
    // An unknown id adds a player entry, and with it a character.
    runtime->players[playerId].position = position;
    runtime->treeChanged();
    if (runtime->callbacks.moveCharacter)
        runtime->callbacks.moveCharacter(playerId, position);
}

namespace {

constexpr float kMaxMovementValue = 200.0f;
const glm::vec3 kRootPartSize {2.0f, 5.0f, 1.0f};

void resolvePlayer(lua_State* L, const Ref& self)
{
    // Called only for its check: playerOf raises when the player has left.
    playerOf(L, self.id);
}

// A method's receiver of one kind, whose player is still here.
int playerIdOf(lua_State* L, int kind, const char* typeName)
{
    // checkInstanceOf raises when argument 1 is not of this kind.
    const Ref self = checkInstanceOf(L, 1, kind, typeName);
    playerOf(L, self.id);
    return self.id;
}

// A LocalScript acts for its own player only.
void checkOwnHumanoid(lua_State* L, RuntimeCore* runtime, int playerId)
{
    // A server runtime may change any player's Humanoid.
    if (runtime->isClient && playerId != runtime->localPlayerId)
        luaL_error(L, "a LocalScript can only change its own Humanoid");
}

// A humanoid number from a script: NaN and the infinities are refused with
// "<what> must be a finite number" (they would poison the character's
// health, and every state message after it); finite numbers beyond float's
// range are pinned to its largest value.
float checkHumanoidNumber(lua_State* L, int index, const char* what)
{
    const double value = luaL_checknumber(L, index);
    if (!std::isfinite(value))
        luaL_error(L, "%s must be a finite number", what);
    // Clamping before narrowing keeps a value such as 1e300 from becoming infinity as a float; it
    // stores FLT_MAX instead.
    return float(std::clamp(value, double(-FLT_MAX), double(FLT_MAX)));
}

//-----------------------------------------------------------------------------
// [SECTION] Character (Model)
//-----------------------------------------------------------------------------

void getHumanoid(lua_State* L, RuntimeCore*, const Ref& self)
{
    // The Humanoid and root-part refs reuse the player id with sub 0; neither has an object of its
    // own.
    pushRef(L, script::Humanoid, self.id, 0);
}

void getRootPart(lua_State* L, RuntimeCore*, const Ref& self)
{
    pushRef(L, script::RootPart, self.id, 0);
}

const MemberRow kCharacterMembers[] = {
    {"Humanoid", getHumanoid, nullptr},
    {"HumanoidRootPart", getRootPart, nullptr},
    {"PrimaryPart", getRootPart, nullptr},
};

int moveCharacterTo(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Character, "Model");
    moveCharacter(L, runtimeOf(L), playerId, checkVector3(L, 2));
    return 0;
}

int pivotCharacterTo(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Character, "Model");
    // Only the position of the CFrame is used; its rotation is dropped.
    moveCharacter(L, runtimeOf(L), playerId, checkCFrame(L, 2).position);
    return 0;
}

const MethodRow kCharacterMethods[] = {
    {"MoveTo", moveCharacterTo},
    {"PivotTo", pivotCharacterTo},
};

//-----------------------------------------------------------------------------
// [SECTION] Humanoid
//-----------------------------------------------------------------------------

HumanoidState& humanoidOf(lua_State* L, const Ref& self)
{
    return playerOf(L, self.id).humanoid;
}

void getHealth(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushnumber(L, humanoidOf(L, self).health);
}

void setHealth(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    // Goes through RuntimeCore::setHealth, so the NaN check, the clamp, the callback and Died all
    // apply.
    runtime->setHealth(self.id, checkHumanoidNumber(L, 3, "Health"));
}

void getMaxHealth(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushnumber(L, humanoidOf(L, self).maxHealth);
}

void setMaxHealth(lua_State* L, RuntimeCore*, const Ref& self)
{
    const float value = checkHumanoidNumber(L, 3, "MaxHealth");
    HumanoidState& humanoid = humanoidOf(L, self);
    // MaxHealth is at least 1, and health drops to a lowered maximum: health 80 with MaxHealth set
    // to 50 stores 50. Unlike Health, this row is marked kAnnounced and calls no callback itself.
    humanoid.maxHealth = std::max(value, 1.0f);
    humanoid.health = std::min(humanoid.health, humanoid.maxHealth);
}

// The server checks movement against its own values, so only it may set them.
void setMovementValue(lua_State* L, RuntimeCore* runtime, const Ref& self, const char* key,
    float HumanoidState::*field)
{
    const float value = checkHumanoidNumber(L, 3, key);
    // The number is checked before the client test, so a NaN raises the finite-number error even
    // on a client.
    if (runtime->isClient)
        luaL_error(L, "set %s from a server Script (the server checks movement against its own values)", key);
    // Clamped to [0, 200]: a WalkSpeed of 500 stores 200.
    humanoidOf(L, self).*field = std::clamp(value, 0.0f, kMaxMovementValue);
}

void getWalkSpeed(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushnumber(L, humanoidOf(L, self).walkSpeed);
}

void setWalkSpeed(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    setMovementValue(L, runtime, self, "WalkSpeed", &HumanoidState::walkSpeed);
}

void getJumpPower(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushnumber(L, humanoidOf(L, self).jumpPower);
}

void setJumpPower(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    setMovementValue(L, runtime, self, "JumpPower", &HumanoidState::jumpPower);
}

// Health announces itself (and may fire Died).
const MemberRow kHumanoidMembers[] = {
    {"Health", getHealth, setHealth},
    {"MaxHealth", getMaxHealth, setMaxHealth, kAnnounced},
    {"WalkSpeed", getWalkSpeed, setWalkSpeed, kAnnounced},
    {"JumpPower", getJumpPower, setJumpPower, kAnnounced},
};

// Every write to a humanoid is of a number, and checked as one before the
// key is.
void checkHumanoidWrite(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    // The checks raise in this order: a departed player, a LocalScript touching another player's
    // Humanoid, then a non-number value.
    playerOf(L, self.id);
    checkOwnHumanoid(L, runtime, self.id);
    luaL_checknumber(L, 3);
}

void announceHumanoid(RuntimeCore* runtime, const Ref& self)
{
    if (runtime->callbacks.humanoidChanged)
        runtime->callbacks.humanoidChanged(self.id, runtime->players[self.id].humanoid);
}

int humanoidTakeDamage(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Humanoid, "Humanoid");
    RuntimeCore* runtime = runtimeOf(L);
    checkOwnHumanoid(L, runtime, playerId);
    const float amount = checkHumanoidNumber(L, 2, "damage");
    // Health 100 with TakeDamage(30) sets 70; a negative amount raises health, which setHealth
    // then clamps to the maximum.
    runtime->setHealth(playerId, runtime->players[playerId].humanoid.health - amount);
    return 0;
}

int equipTool(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Humanoid, "Humanoid");
    RuntimeCore* runtime = runtimeOf(L);
    const Ref* tool = toRef(L, 2);
    // Only a living script::Object whose className is "Tool" passes; anything else, nil included,
    // raises.
    const InstanceRecord* record = tool && tool->kind == script::Object ? runtime->aliveObject(tool->id) : nullptr;
    if (!record || record->className != "Tool")
        luaL_error(L, "EquipTool expects a Tool");
    // The tool is moved under this player's character, the kind marked holdsTools.
    moveTool(runtime, tool->id, {script::Character, playerId, 0});
    return 0;
}

int unequipTools(lua_State* L)
{
    const int playerId = playerIdOf(L, script::Humanoid, "Humanoid");
    runtimeOf(L)->toolAction(playerId, -1);
    return 0;
}

const MethodRow kHumanoidMethods[] = {
    {"TakeDamage", humanoidTakeDamage},
    {"EquipTool", equipTool},
    {"UnequipTools", unequipTools},
};

const EventRow kHumanoidEvents[] = {
    {"Died", SignalId::Died},
};

//-----------------------------------------------------------------------------
// [SECTION] HumanoidRootPart
//-----------------------------------------------------------------------------

void getRootPosition(lua_State* L, RuntimeCore*, const Ref& self)
{
    pushVector3(L, playerOf(L, self.id).position);
}

void setRootPosition(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    playerOf(L, self.id);
    moveCharacter(L, runtime, self.id, checkVector3(L, 3));
}

void getRootCFrame(lua_State* L, RuntimeCore*, const Ref& self)
{
    // The rotation is always identity; only the position is tracked.
    pushCFrame(L, CFrame {playerOf(L, self.id).position, glm::mat3(1.0f)});
}

void setRootCFrame(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    playerOf(L, self.id);
    // The rotation of the assigned CFrame is ignored.
    moveCharacter(L, runtime, self.id, checkCFrame(L, 3).position);
}

void getRootSize(lua_State* L, RuntimeCore*, const Ref&)
{
    // The same fixed size for every player.
    pushVector3(L, kRootPartSize);
}

const MemberRow kRootPartMembers[] = {
    {"Position", getRootPosition, setRootPosition},
    {"CFrame", getRootCFrame, setRootCFrame},
    {"Size", getRootSize, nullptr},
};

//-----------------------------------------------------------------------------
// [SECTION] Place in the tree
//-----------------------------------------------------------------------------

std::string characterName(const RuntimeCore& runtime, const Ref& self)
{
    auto player = runtime.players.find(self.id);
    // A departed player gives an empty name here rather than an error.
    return player == runtime.players.end() ? "" : player->second.name;
}

bool workspaceParent(const RuntimeCore&, const Ref&, Ref& parent)
{
    // A character always reports Workspace as its parent.
    parent = {script::Workspace, 0, 0};
    return true;
}

void characterChildren(const RuntimeCore& runtime, const Ref& self, std::vector<Ref>& out)
{
    // The Humanoid and the root part come first, then the objects parented to the character.
    out.push_back({script::Humanoid, self.id, 0});
    out.push_back({script::RootPart, self.id, 0});
    runtime.collectChildObjects(self, out);
}

bool isModel(const RuntimeCore&, const Ref&, const std::string& className)
{
    // className is matched exactly, so only "Model" and "PVInstance" answer true.
    return className == "Model" || className == "PVInstance";
}

// A character holds tools and nothing else a script makes.
bool acceptsTool(const std::string& className)
{
    return className == "Tool";
}

std::string humanoidName(const RuntimeCore&, const Ref&)
{
    return "Humanoid";
}

std::string rootPartName(const RuntimeCore&, const Ref&)
{
    return "HumanoidRootPart";
}

bool characterParent(const RuntimeCore&, const Ref& self, Ref& parent)
{
    parent = {script::Character, self.id, 0};
    return true;
}

bool isBasePart(const RuntimeCore&, const Ref&, const std::string& className)
{
    return className == "BasePart" || className == "PVInstance";
}

} // namespace

// No beforeSet or announce here: none of the character's members has a setter.
const InstanceKind kCharacterKind {
    .kind = script::Character,
    .members = kCharacterMembers,
    .methods = kCharacterMethods,
    .resolve = resolvePlayer,
    .className = "Model",
    .name = characterName,
    .parent = workspaceParent,
    .children = characterChildren,
    .isA = isModel,
    .acceptsObject = acceptsTool,
    .holdsTools = true,
    .ofPlayer = true,
};

const InstanceKind& characterKind()
{
    return kCharacterKind;
}

// The only one of the three kinds with beforeSet, announce and settableClass, matching the
// humanoid setters above.
const InstanceKind kHumanoidKind {
    .kind = script::Humanoid,
    .members = kHumanoidMembers,
    .methods = kHumanoidMethods,
    .events = kHumanoidEvents,
    .resolve = resolvePlayer,
    .beforeSet = checkHumanoidWrite,
    .announce = announceHumanoid,
    .settableClass = "Humanoid",
    .className = "Humanoid",
    .name = humanoidName,
    .parent = characterParent,
    .children = noChildren,
    .isA = noOtherClass,
    .acceptsObject = acceptsNoObject,
    .ofPlayer = true,
};

const InstanceKind& humanoidKind()
{
    return kHumanoidKind;
}

// It has no beforeSet; its setters reach moveCharacter, which raises on a client runtime.
const InstanceKind kRootPartKind {
    .kind = script::RootPart,
    .members = kRootPartMembers,
    .resolve = resolvePlayer,
    .className = "Part",
    .name = rootPartName,
    .parent = characterParent,
    .children = noChildren,
    .isA = isBasePart,
    .acceptsObject = acceptsNoObject,
    .ofPlayer = true,
};

const InstanceKind& rootPartKind()
{
    return kRootPartKind;
}
