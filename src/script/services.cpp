// The DataModel and the services: their members, methods and events, and
// the data stores they hand out.
//
// [SECTION] Methods
// [SECTION] Debris
// [SECTION] Kind rows
// [SECTION] Place in the tree
#include "platform/character_cut.h"
#include "script/data_store.h"
#include "script/datatypes.h"
#include "script/enums.h"
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/script_scheduler.h"
#include "script/script_text.h"
#include "script/signal_ids.h"
#include "script/subtree_index.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <lualib.h>

//-----------------------------------------------------------------------------
// [SECTION] Methods
//-----------------------------------------------------------------------------

namespace {

constexpr size_t kBroadcastBytes = 200;
constexpr double kDefaultDebrisLifetime = 10.0;

int findPartIndex(const std::deque<Part>& parts, const Part* part)
{
    for (int i = 0; i < int(parts.size()); ++i) {
        if (&parts[i] == part)
            return i;
    }
    return -1;
}

// game:GetService(name): the service of that name, or an error for any name
// outside the twelve services.
int getServiceByName(lua_State* L)
{
    checkInstance(L, 1);
    const std::string name = checkText(L, 2);
    for (int kind = script::Workspace; kind <= script::SoundService; ++kind) {
        if (kindOf(kind).className == name) {
            pushRef(L, kind, 0, 0);
            return 1;
        }
    }
    luaL_error(L, "'%s' is not a supported service", name.c_str());
    return 0;
}

// workspace:Raycast(origin, direction): nil, or a table of Instance,
// Position, Normal and Distance for the nearest hit on the segment.
int castWorkspaceRay(lua_State* L)
{
    const glm::vec3 origin = checkVector3(L, 2);
    const glm::vec3 direction = checkVector3(L, 3);
    // A NaN length compares false too, so no cast ever sees one.
    if (!(glm::length(direction) > 0.0f)) {
        lua_pushnil(L);
        return 1;
    }
    RuntimeCore* runtime = runtimeOf(L);
    RaycastHit hit;
    int partIndex = -1;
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
    lua_pushnumber(L, glm::length(hit.point - origin));
    lua_setfield(L, -2, "Distance");
    return 1;
}

} // namespace

int getPlayers(lua_State* L)
{
    const script::Ref self = checkInstance(L, 1);
    const RuntimeCore* runtime = runtimeOf(L);
    // On a Team: only the players on it.
    const bool ofTeam = self.kind == script::Object;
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

namespace {

int getPlayerFromCharacter(lua_State* L)
{
    const script::Ref* character = toRef(L, 2);
    if (character && character->kind == script::Character && runtimeOf(L)->players.count(character->id))
        pushRef(L, script::Player, character->id, 0);
    else
        lua_pushnil(L);
    return 1;
}

// Server only.
int broadcastChat(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    RuntimeCore* runtime = runtimeOf(L);
    if (runtime->isClient)
        luaL_error(L, "Chat:Broadcast is only available to server scripts");
    if (runtime->callbacks.chatLine)
        runtime->callbacks.chatLine(cutToWholeCharacters({text, length}, kBroadcastBytes));
    return 0;
}

int runServiceIsServer(lua_State* L)
{
    lua_pushboolean(L, !runtimeOf(L)->isClient);
    return 1;
}

int runServiceIsClient(lua_State* L)
{
    lua_pushboolean(L, runtimeOf(L)->isClient);
    return 1;
}

int runServiceIsStudio(lua_State* L)
{
    lua_pushboolean(L, false);
    return 1;
}

int userInputIsKeyDown(lua_State* L)
{
    int keyCode = checkEnumArg(L, 2, KeyCode);
    const RuntimeCore* runtime = runtimeOf(L);
    lua_pushboolean(L, runtime->callbacks.isKeyDown && runtime->callbacks.isKeyDown(keyCode));
    return 1;
}

// Debris:AddItem(item [, lifetime = 10]).
int addDebrisItem(lua_State* L)
{
    const script::Ref item = checkInstance(L, 2);
    const double lifetime = luaL_optnumber(L, 3, kDefaultDebrisLifetime);
    if (!runtimeOf(L)->addDebris(item, lifetime))
        luaL_error(L, "not enough memory");
    return 0;
}

// What an entry is charged to the heap as: its node in debrisItems, and a
// share of its item's node in debrisEntries.
constexpr uint64_t kDebrisEntryBytes = sizeof(std::pair<const double, script::Ref>) + 4 * sizeof(void*) +
                                       kHostAllocationOverhead + sizeof(std::pair<const std::pair<int, int>, int>) +
                                       4 * sizeof(void*) + kHostAllocationOverhead;

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Debris
//-----------------------------------------------------------------------------

bool RuntimeCore::addDebris(const script::Ref& item, double lifetime)
{
    // Only objects and parts can be destroyed; the item of another kind
    // would never go, so it isn't kept.
    if (!kindOf(item.kind).destroy)
        return true;
    // As task.delay waits: at least a frame, and never for a time that
    // isn't a number.
    const double wait = lifetime >= kMinimumWait ? lifetime : kMinimumWait;
    const std::pair<int, int> key {item.kind, item.id};
    auto named = debrisEntries.find(key);
    if (named != debrisEntries.end() && !roomForHost(kDebrisEntryBytes))
        return false;
    debrisItems.emplace(gameTime + wait, script::Ref {item.kind, item.id, 0});
    ++debrisEntries[key];
    chargeHost(kDebrisEntryBytes);
    return true;
}

void RuntimeCore::expireDebris()
{
    // Destroying may start handlers that add more; those wait for a later
    // step even when already due. The items due together are destroyed in
    // one walk, which lists the world's parts once for all of them.
    const double now = gameTime;
    std::vector<script::Ref> due;
    for (auto entry = debrisItems.begin(); entry != debrisItems.end() && entry->first <= now;) {
        due.push_back(entry->second);
        entry = debrisItems.erase(entry);
    }
    SubtreeIndex tree;
    for (const script::Ref& item : due) {
        auto named = debrisEntries.find({item.kind, item.id});
        if (--named->second == 0)
            debrisEntries.erase(named);
        releaseHost(kDebrisEntryBytes);
        const InstanceKind& kind = kindOf(item.kind);
        if (script::Ref parent; kind.parent(*this, item, parent))
            kind.destroy(this, item, tree);
    }
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Kind rows
//-----------------------------------------------------------------------------

template <int kind> void getService(lua_State* L, RuntimeCore*, const script::Ref&)
{
    pushRef(L, kind, 0, 0);
}

const MemberRow kDataModelMembers[] = {
    {"Workspace", getService<script::Workspace>, nullptr},
    {"Players", getService<script::Players>, nullptr},
    {"ReplicatedStorage", getService<script::ReplicatedStorage>, nullptr},
};

const MethodRow kDataModelMethods[] = {
    {"GetService", getServiceByName},
};

const MethodRow kWorkspaceMethods[] = {
    {"Raycast", castWorkspaceRay},
};

// Only a client has a local player.
void getLocalPlayer(lua_State* L, RuntimeCore* runtime, const script::Ref&)
{
    if (runtime->isClient && runtime->players.count(runtime->localPlayerId))
        pushRef(L, script::Player, runtime->localPlayerId, 0);
    else
        lua_pushnil(L);
}

const MemberRow kPlayersMembers[] = {
    {"LocalPlayer", getLocalPlayer, nullptr},
};

const MethodRow kPlayersMethods[] = {
    {"GetPlayers", getPlayers},
    {"GetPlayerFromCharacter", getPlayerFromCharacter},
};

const EventRow kPlayersEvents[] = {
    {"PlayerAdded", SignalId::PlayerAdded},
    {"PlayerRemoving", SignalId::PlayerRemoving},
};

const MethodRow kChatMethods[] = {
    {"Broadcast", broadcastChat},
};

const MethodRow kRunServiceMethods[] = {
    {"IsServer", runServiceIsServer},
    {"IsClient", runServiceIsClient},
    {"IsStudio", runServiceIsStudio},
};

const EventRow kRunServiceEvents[] = {
    {"Heartbeat", SignalId::Heartbeat},
    {"Stepped", SignalId::Heartbeat},
    {"RenderStepped", SignalId::RenderStepped},
};

const MethodRow kUserInputServiceMethods[] = {
    {"IsKeyDown", userInputIsKeyDown},
};

const EventRow kUserInputServiceEvents[] = {
    {"InputBegan", SignalId::InputBegan},
    {"InputEnded", SignalId::InputEnded},
};

const MethodRow kDebrisMethods[] = {
    {"AddItem", addDebrisItem},
};

const MethodRow kTeamsMethods[] = {
    {"GetTeams", getChildren, "GetTeams"},
};

const MethodRow kSoundServiceMethods[] = {
    {"PlayLocalSound", playLocalSound},
};

const MethodRow kTweenServiceMethods[] = {
    {"Create", createTween},
};

const MethodRow kDataStoreServiceMethods[] = {
    {"GetDataStore", getDataStore},
};

// A data store's methods yield for the backend's answers.
const MethodRow kDataStoreMethods[] = {
    {"GetAsync", getAsync, nullptr, dataStoreMethodContinued},
    {"SetAsync", setAsync, nullptr, dataStoreMethodContinued},
    {"UpdateAsync", updateAsync, nullptr, dataStoreMethodContinued},
    {"RemoveAsync", removeAsync, nullptr, dataStoreMethodContinued},
    {"IncrementAsync", incrementAsync, nullptr, dataStoreMethodContinued},
};

//-----------------------------------------------------------------------------
// [SECTION] Place in the tree
//-----------------------------------------------------------------------------

std::string gameName(const RuntimeCore&, const script::Ref&)
{
    return "Game";
}

// The DataModel lists only these services as its children.
void dataModelChildren(const RuntimeCore&, const script::Ref&, std::vector<script::Ref>& out)
{
    for (int kind : {script::Workspace, script::Players, script::ReplicatedStorage, script::Teams,
             script::StarterPack, script::SoundService})
        out.push_back({kind, 0, 0});
}

// The world's top parts, then objects, then the players' characters.
void workspaceChildren(const RuntimeCore& runtime, const script::Ref& self, std::vector<script::Ref>& out)
{
    runtime.collectChildParts(-1, out);
    runtime.collectChildObjects(self, out);
    for (const auto& entry : runtime.players)
        out.push_back({script::Character, entry.first, 0});
}

bool workspaceIsA(const RuntimeCore&, const script::Ref&, const std::string& className)
{
    return className == "Model" || className == "PVInstance";
}

void playersChildren(const RuntimeCore& runtime, const script::Ref&, std::vector<script::Ref>& out)
{
    for (const auto& entry : runtime.players)
        out.push_back({script::Player, entry.first, 0});
}

// A script that looks for a remote by name always gets one.
bool remoteByName(RuntimeCore* runtime, const std::string& name, script::Ref& found)
{
    const int index = runtime->findRemote(name, true);
    if (index < 0)
        return false;
    found = {script::Object, index, 0};
    return true;
}

std::string dataStoreName(const RuntimeCore& runtime, const script::Ref& self)
{
    auto store = runtime.dataStores.find(self.id);
    return store == runtime.dataStores.end() ? "" : store->second.name;
}

// A service without children of its own: its name is its class, its parent
// the DataModel.
constexpr InstanceKind service(int kind, const char* className)
{
    return {
        .kind = kind,
        .className = className,
        .name = nameIsClassName,
        .parent = dataModelParent,
        .children = noChildren,
        .isA = noOtherClass,
        .acceptsObject = acceptsNoObject,
    };
}

// A service that holds script-created objects.
constexpr InstanceKind container(int kind, const char* className)
{
    InstanceKind descriptor = service(kind, className);
    descriptor.children = childObjects;
    descriptor.acceptsObject = acceptsAnyObject;
    return descriptor;
}

constexpr InstanceKind withRows(InstanceKind descriptor, std::span<const MemberRow> members, std::span<const MethodRow> methods,
    std::span<const EventRow> events = {})
{
    descriptor.members = members;
    descriptor.methods = methods;
    descriptor.events = events;
    return descriptor;
}

constexpr InstanceKind workspaceKind()
{
    InstanceKind descriptor = withRows(container(script::Workspace, "Workspace"), {}, kWorkspaceMethods);
    descriptor.children = workspaceChildren;
    descriptor.isA = workspaceIsA;
    return descriptor;
}

constexpr InstanceKind playersKind()
{
    InstanceKind descriptor =
        withRows(service(script::Players, "Players"), kPlayersMembers, kPlayersMethods, kPlayersEvents);
    descriptor.children = playersChildren;
    return descriptor;
}

constexpr InstanceKind replicatedStorageKind()
{
    InstanceKind descriptor = container(script::ReplicatedStorage, "ReplicatedStorage");
    descriptor.missingChild = remoteByName;
    return descriptor;
}

constexpr InstanceKind kServiceKinds[] = {
    {
        .kind = script::DataModel,
        .members = kDataModelMembers,
        .methods = kDataModelMethods,
        .className = "DataModel",
        .name = gameName,
        .parent = noParent,
        .children = dataModelChildren,
        .isA = noOtherClass,
        .acceptsObject = acceptsNoObject,
    },
    workspaceKind(),
    playersKind(),
    withRows(service(script::Chat, "Chat"), {}, kChatMethods),
    replicatedStorageKind(),
    withRows(service(script::RunService, "RunService"), {}, kRunServiceMethods, kRunServiceEvents),
    withRows(service(script::UserInputService, "UserInputService"), {}, kUserInputServiceMethods,
        kUserInputServiceEvents),
    withRows(service(script::TweenService, "TweenService"), {}, kTweenServiceMethods),
    withRows(service(script::Debris, "Debris"), {}, kDebrisMethods),
    withRows(service(script::DataStoreService, "DataStoreService"), {}, kDataStoreServiceMethods),
    withRows(container(script::Teams, "Teams"), {}, kTeamsMethods),
    container(script::StarterPack, "StarterPack"),
    withRows(container(script::SoundService, "SoundService"), {}, kSoundServiceMethods),
    // What GetDataStore hands out: no service, and in no tree.
    {
        .kind = script::DataStore,
        .methods = kDataStoreMethods,
        .className = "DataStore",
        .name = dataStoreName,
        .parent = noParent,
        .children = noChildren,
        .isA = noOtherClass,
        .acceptsObject = acceptsNoObject,
    },
};

} // namespace

std::span<const InstanceKind> serviceKinds()
{
    return kServiceKinds;
}
