// The tree scripts navigate: class names, names, children, ancestry and
// class rules of every reference, and reading and setting Parent.
//
// [SECTION] Names and class names
// [SECTION] Children and ancestry
// [SECTION] Parent
#include "script/class_predicates.h"
#include "script/enums.h"
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <lualib.h>

#include <array>

using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] Names and class names
//-----------------------------------------------------------------------------

namespace {

// Name and ClassName of the DataModel and the services, by kind.
constexpr std::array<const char*, 14> kServiceNames {
    "",           "Game",    "Workspace",         "Players",     "Chat",
    "ReplicatedStorage",     "RunService",        "UserInputService",
    "TweenService",          "Debris",            "DataStoreService",
    "Teams",                 "StarterPack",       "SoundService",
};

// The DataModel lists only these services as its children.
constexpr std::array<int, 6> kDataModelChildren {
    script::Workspace, script::Players, script::ReplicatedStorage,
    script::Teams,     script::StarterPack, script::SoundService,
};

} // namespace

std::string serviceName(int kind)
{
    return kind >= 1 && kind < int(kServiceNames.size()) ? kServiceNames[kind] : "";
}

std::string partTypeName(PartShape shape)
{
    switch (shape) {
    case PartShape::Block:
        return "Block";
    case PartShape::Ball:
        return "Ball";
    case PartShape::Wedge:
        return "Wedge";
    case PartShape::Cylinder:
        return "Cylinder";
    }
    return "Block";
}

std::string RuntimeCore::classNameOf(const Ref& ref) const
{
    switch (ref.kind) {
    case script::Instance:
        return "Instance";
    case script::DataModel:
        return "DataModel";
    case script::Part: {
        if (ref.id < 0 || ref.id >= int(parts->size()))
            return "Part";
        const Part& part = (*parts)[ref.id];
        return part.isFolder ? "Folder" : part.isSpawnLocation ? "SpawnLocation" : "Part";
    }
    case script::Player:
        return "Player";
    case script::Character:
        return "Model";
    case script::Humanoid:
        return "Humanoid";
    case script::RootPart:
        return "Part";
    case script::PlayerGui:
        return "PlayerGui";
    case script::Backpack:
        return "Backpack";
    case script::Script:
        return ref.id >= 0 && ref.id < int(scripts.size()) && scripts[ref.id].isLocal ? "LocalScript" : "Script";
    case script::Object: {
        const InstanceRecord* record = aliveObject(ref.id);
        return record ? record->className : "Instance";
    }
    case script::Tween:
        return "Tween";
    case script::DataStore:
        return "DataStore";
    case script::Signal:
        return "ZORVScriptSignal";
    case script::Connection:
        return "ZORVScriptConnection";
    case script::InputObject:
        return "InputObject";
    case script::EnumItem:
        return "EnumItem";
    default:
        return serviceName(ref.kind);
    }
}

std::string RuntimeCore::nameOf(const Ref& ref) const
{
    switch (ref.kind) {
    case script::Part:
        return ref.id >= 0 && ref.id < int(parts->size()) ? (*parts)[ref.id].name : "";
    case script::Player:
    case script::Character: {
        auto player = players.find(ref.id);
        return player == players.end() ? "" : player->second.name;
    }
    case script::Humanoid:
        return "Humanoid";
    case script::RootPart:
        return "HumanoidRootPart";
    case script::PlayerGui:
        return "PlayerGui";
    case script::Backpack:
        return "Backpack";
    case script::Script:
        return ref.id >= 0 && ref.id < int(scripts.size()) ? scripts[ref.id].name : "Script";
    case script::Object: {
        const InstanceRecord* record = aliveObject(ref.id);
        return record ? record->name : "";
    }
    case script::DataStore:
        return dataStores.contains(ref.id) ? dataStores.at(ref.id).name : "";
    case script::EnumItem:
        return enumItemName(ref.sub, ref.id);
    default: {
        std::string service = serviceName(ref.kind);
        return service.empty() ? classNameOf(ref) : service;
    }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Children and ancestry
//-----------------------------------------------------------------------------

void RuntimeCore::collectChildParts(int parentPartIndex, std::vector<Ref>& out) const
{
    for (int i = 0; i < int(parts->size()); ++i) {
        const Part& part = (*parts)[i];
        if (!part.destroyed && part.parent == parentPartIndex && !partOwners.count(i))
            out.push_back({script::Part, i, 0});
    }
}

void RuntimeCore::collectChildObjects(const Ref& parent, std::vector<Ref>& out) const
{
    for (int i = 0; i < int(objects.size()); ++i) {
        const InstanceRecord& record = objects[i];
        if (record.alive && record.parent.kind == parent.kind && record.parent.id == parent.id)
            out.push_back({script::Object, i, 0});
    }
}

std::vector<Ref> RuntimeCore::childrenOf(const Ref& ref) const
{
    std::vector<Ref> children;
    switch (ref.kind) {
    case script::DataModel:
        for (int kind : kDataModelChildren)
            children.push_back({kind, 0, 0});
        break;
    case script::Workspace:
        collectChildParts(-1, children);
        collectChildObjects(ref, children);
        for (const auto& [playerId, info] : players)
            children.push_back({script::Character, playerId, 0});
        break;
    case script::Players:
        for (const auto& [playerId, info] : players)
            children.push_back({script::Player, playerId, 0});
        break;
    case script::ReplicatedStorage:
    case script::Teams:
    case script::StarterPack:
    case script::SoundService:
    case script::PlayerGui:
    case script::Backpack:
        collectChildObjects(ref, children);
        break;
    case script::Part:
        collectChildParts(ref.id, children);
        collectChildObjects(ref, children);
        break;
    case script::Player:
        collectChildObjects(ref, children);
        children.push_back({script::Backpack, ref.id, 0});
        if (isClient && ref.id == localPlayerId)
            children.push_back({script::PlayerGui, ref.id, 0});
        break;
    case script::Character:
        children.push_back({script::Humanoid, ref.id, 0});
        children.push_back({script::RootPart, ref.id, 0});
        collectChildObjects(ref, children);
        break;
    case script::Object: {
        collectChildObjects(ref, children);
        const InstanceRecord* record = aliveObject(ref.id);
        // A tool's parts are out of the world while it exists, yet still its
        // children.
        bool aliveTool = record && record->className == "Tool";
        for (const auto& [partIndex, owner] : partOwners) {
            if (owner != ref.id || partIndex < 0 || partIndex >= int(parts->size()))
                continue;
            if (aliveTool || !(*parts)[partIndex].destroyed)
                children.push_back({script::Part, partIndex, 0});
        }
        break;
    }
    default:
        break;
    }
    return children;
}

namespace {

// Kept out of line so that a repeated lookup runs in a small frame of its own.
[[gnu::noinline]] const Ref* findInIndex(RuntimeCore& runtime, const Ref& parent, std::string_view name)
{
    ChildIndex::Names* names = runtime.childIndex.current(parent);
    if (!names) {
        names = &runtime.childIndex.restart(parent);
        for (const Ref& each : runtime.childrenOf(parent))
            ChildIndex::addChild(*names, runtime.nameOf(each), each);
    }
    return names->find(name);
}

} // namespace

bool RuntimeCore::findChild(const Ref& parent, std::string_view name, Ref& child)
{
    const Ref* found = childIndex.repeated(parent, name);
    if (!found)
        found = findInIndex(*this, parent, name);
    if (!found)
        return false;
    child = *found;
    return true;
}

void RuntimeCore::partListingChanged(int partIndex)
{
    // An owner shows the part (a Tool even while the part is out of the
    // world); otherwise the part or the workspace that its parent index
    // names, while the part is in the world.
    auto owner = partOwners.find(partIndex);
    if (owner != partOwners.end()) {
        treeChanged({script::Object, owner->second, 0});
        return;
    }
    if (partIndex < 0 || partIndex >= int(parts->size()) || (*parts)[partIndex].destroyed)
        return;
    const int parent = (*parts)[partIndex].parent;
    treeChanged(parent == -1 ? Ref {script::Workspace, 0, 0} : Ref {script::Part, parent, 0});
}

void RuntimeCore::objectListingChanged(int objectIndex)
{
    const InstanceRecord* record = aliveObject(objectIndex);
    if (record && record->parent.kind != script::Instance)
        treeChanged({record->parent.kind, record->parent.id, 0});
}

int RuntimeCore::walkLimit() const
{
    return int(objects.size() + parts->size()) + 1;
}

bool RuntimeCore::isSelfOrDescendant(const Ref& ref, const Ref& ancestor) const
{
    Ref current = ref;
    for (int steps = walkLimit(); steps > 0; --steps) {
        if (current.kind == script::Instance)
            return false;
        if (current.kind == ancestor.kind && current.id == ancestor.id)
            return true;
        if (current.kind == script::Object) {
            const InstanceRecord* record = aliveObject(current.id);
            if (!record)
                return false;
            current = record->parent;
        } else if (current.kind == script::Part) {
            auto owner = partOwners.find(current.id);
            if (owner != partOwners.end()) {
                current = {script::Object, owner->second, 0};
                continue;
            }
            if (current.id < 0 || current.id >= int(parts->size()) || (*parts)[current.id].parent < 0)
                return false;
            current = {script::Part, (*parts)[current.id].parent, 0};
        } else {
            return false;
        }
    }
    return false;
}

bool RuntimeCore::isA(const Ref& ref, const std::string& className) const
{
    if (className == "Instance" || className == classNameOf(ref))
        return true;
    auto oneOf = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (className == name)
                return true;
        return false;
    };
    switch (ref.kind) {
    case script::Workspace:
    case script::Character:
        return oneOf({"Model", "PVInstance"});
    case script::Part:
        return ref.id >= 0 && ref.id < int(parts->size()) && !(*parts)[ref.id].isFolder &&
               oneOf({"BasePart", "PVInstance", "Part"});
    case script::RootPart:
        return oneOf({"BasePart", "PVInstance"});
    case script::Script:
        return oneOf({"BaseScript", "LuaSourceContainer"});
    case script::Object: {
        const InstanceRecord* record = aliveObject(ref.id);
        if (!record)
            return false;
        const std::string& objectClass = record->className;
        if (isGuiObject(objectClass))
            return oneOf({"GuiObject", "GuiBase2d"}) || (isButton(objectClass) && className == "GuiButton");
        if (isValueObject(objectClass))
            return className == "ValueBase";
        if (objectClass == "Tool")
            return className == "BackpackItem";
        if (objectClass == "ScreenGui")
            return className == "LayerCollector";
        return false;
    }
    default:
        return false;
    }
}

InstanceRecord* RuntimeCore::aliveObject(int index)
{
    if (index < 0 || index >= int(objects.size()) || !objects[index].alive)
        return nullptr;
    return &objects[index];
}

const InstanceRecord* RuntimeCore::aliveObject(int index) const
{
    if (index < 0 || index >= int(objects.size()) || !objects[index].alive)
        return nullptr;
    return &objects[index];
}

//-----------------------------------------------------------------------------
// [SECTION] Parent
//-----------------------------------------------------------------------------

// Parts leave and re-enter the world through their destroyed flag; objects
// only change their parent field.
namespace {

// A Tool's holder: the player whose character or backpack it is in, or -1.
int toolHolder(const RuntimeCore* runtime, int objectIndex)
{
    const InstanceRecord* tool = runtime->aliveObject(objectIndex);
    if (!tool || tool->className != "Tool")
        return -1;
    const Ref& parent = tool->parent;
    if ((parent.kind == script::Character || parent.kind == script::Backpack) && parent.id >= 0)
        return parent.id;
    return -1;
}

bool acceptsObjects(const Ref& target, const std::string& className)
{
    switch (target.kind) {
    case script::Workspace:
    case script::ReplicatedStorage:
    case script::Teams:
    case script::StarterPack:
    case script::SoundService:
    case script::Part:
    case script::Player:
    case script::PlayerGui:
    case script::Backpack:
    case script::Object:
        return true;
    case script::Character:
        return className == "Tool";
    default:
        return false;
    }
}

void partChanged(RuntimeCore* runtime, int partIndex)
{
    if (runtime->callbacks.partChanged)
        runtime->callbacks.partChanged(partIndex);
}

} // namespace

void pushParent(lua_State* L, RuntimeCore* runtime, const Ref& ref)
{
    switch (ref.kind) {
    case script::Part: {
        if (ref.id < 0 || ref.id >= int(runtime->parts->size()))
            break;
        auto owner = runtime->partOwners.find(ref.id);
        if (owner != runtime->partOwners.end()) {
            pushRef(L, script::Object, owner->second, 0);
            return;
        }
        const Part& part = (*runtime->parts)[ref.id];
        if (part.destroyed)
            break;
        if (part.parent < 0)
            pushRef(L, script::Workspace, 0, 0);
        else
            pushRef(L, script::Part, part.parent, 0);
        return;
    }
    case script::Player:
        pushRef(L, script::Players, 0, 0);
        return;
    case script::Character:
        pushRef(L, script::Workspace, 0, 0);
        return;
    case script::Humanoid:
    case script::RootPart:
        pushRef(L, script::Character, ref.id, 0);
        return;
    case script::PlayerGui:
    case script::Backpack:
        pushRef(L, script::Player, ref.id, 0);
        return;
    case script::Script: {
        int partIndex = ref.id >= 0 && ref.id < int(runtime->scripts.size()) ? runtime->scripts[ref.id].partIndex : -1;
        if (partIndex >= 0 && partIndex < int(runtime->parts->size()))
            pushRef(L, script::Part, partIndex, 0);
        else
            pushRef(L, script::Workspace, 0, 0);
        return;
    }
    case script::Object: {
        const InstanceRecord* record = runtime->aliveObject(ref.id);
        if (record && record->parent.kind != script::Instance) {
            pushRef(L, record->parent.kind, record->parent.id, 0);
            return;
        }
        break;
    }
    default:
        if (script::isServiceKind(ref.kind)) {
            pushRef(L, script::DataModel, 0, 0);
            return;
        }
        break;
    }
    lua_pushnil(L);
}

void setPartParent(lua_State* L, RuntimeCore* runtime, int partIndex, int valueIndex)
{
    Part& part = partOf(L, partIndex);
    Ref* value = toRef(L, valueIndex);
    if (!value) {
        if (!lua_isnoneornil(L, valueIndex))
            luaL_error(L, "Parent must be an Instance or nil");
        if (!part.destroyed || runtime->partOwners.count(partIndex)) {
            runtime->partListingChanged(partIndex);
            part.destroyed = true;
            runtime->partOwners.erase(partIndex);
            runtime->physics->removePart(&part);
        }
        partChanged(runtime, partIndex);
        return;
    }

    const Ref target = *value;
    if (runtime->destroyedParts.count(partIndex))
        luaL_error(L, "the Parent of %s is locked because it was destroyed", part.name.c_str());
    if (runtime->isSelfOrDescendant(target, {script::Part, partIndex, 0}))
        luaL_error(L, "cannot parent %s to itself or its descendant", part.name.c_str());
    runtime->partListingChanged(partIndex);
    runtime->partOwners.erase(partIndex);
    // Without an owner it is shown under its parent index, also when the new
    // parent is refused below.
    runtime->partListingChanged(partIndex);

    bool intoTool = false;
    if (target.kind == script::Workspace) {
        part.parent = -1;
    } else if (target.kind == script::Part && target.id >= 0 && target.id < int(runtime->parts->size())) {
        part.parent = target.id;
    } else if (const InstanceRecord* holder = target.kind == script::Object ? runtime->aliveObject(target.id) : nullptr;
               holder && (holder->className == "Folder" || holder->className == "Tool")) {
        part.parent = -1;
        runtime->partOwners[partIndex] = target.id;
        intoTool = holder->className == "Tool";
    } else {
        luaL_error(L, "parts can only be parented to workspace, a part, a Folder or a Tool");
    }

    if (intoTool) {
        // A tool's parts leave the world while the tool exists; a held tool
        // is drawn with its holder instead.
        if (!part.destroyed) {
            part.destroyed = true;
            runtime->physics->removePart(&part);
        }
        int holder = toolHolder(runtime, target.id);
        if (holder >= 0 && runtime->callbacks.toolChanged)
            runtime->callbacks.toolChanged(holder);
    } else if (part.destroyed) {
        part.destroyed = false;
        if (!part.isFolder)
            runtime->physics->addPart(&part);
    }
    runtime->partListingChanged(partIndex);
    partChanged(runtime, partIndex);
}

void setObjectParent(lua_State* L, RuntimeCore* runtime, int objectIndex, int valueIndex)
{
    const std::string className = recordOf(L, objectIndex).className;
    Ref target;
    if (Ref* value = toRef(L, valueIndex)) {
        target = *value;
        if (!acceptsObjects(target, className))
            luaL_error(L, "%s cannot be parented to %s", className.c_str(), runtime->classNameOf(target).c_str());
        if (runtime->isSelfOrDescendant(target, {script::Object, objectIndex, 0}))
            luaL_error(L, "cannot parent %s to itself or its descendant", runtime->objects[objectIndex].name.c_str());
    } else if (!lua_isnoneornil(L, valueIndex)) {
        luaL_error(L, "Parent must be an Instance or nil");
    }

    if (className == "Tool") {
        moveTool(runtime, objectIndex, {target.kind, target.id, 0});
    } else {
        runtime->objectListingChanged(objectIndex);
        runtime->objects[objectIndex].parent = {target.kind, target.id, 0};
        runtime->objectListingChanged(objectIndex);
    }
    if (runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}
