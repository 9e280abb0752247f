// Reading and setting Parent. Parts leave and re-enter the world through
// their destroyed flag; objects only change their parent field.
#include "script/parent_access.h"

#include "script/object_resolvers.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/tools.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <lualib.h>

using script::Ref;

namespace {

// A Tool's holder: the player whose character or backpack it is in, or -1.
int toolHolder(const ScriptRuntime* runtime, int objectIndex)
{
    // A missing or dead record, or any class other than Tool, has no holder and gives -1.
    const InstanceRecord* tool = runtime->aliveObject(objectIndex);
    if (!tool || tool->className != "Tool")
        return -1;
    const Ref& parent = tool->parent;
    // A Character or Backpack parent carries the player's id, which is what the holder callback
    // takes; a Tool under any other parent, or one with a negative id, gives -1.
    if ((parent.kind == script::Character || parent.kind == script::Backpack) && parent.id >= 0)
        return parent.id;
    return -1;
}

// Decides whether a non-part object of the given class may go under the target: the listed
// container kinds take any class, a Character takes only a Tool, and every other kind refuses. For
// example, a Folder into a Character is refused while a Tool is accepted.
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

void partChanged(ScriptRuntime* runtime, int partIndex)
{
    // The host may leave this callback unset, so it is checked before each call.
    if (runtime->callbacks.partChanged)
        runtime->callbacks.partChanged(partIndex);
}

} // namespace

void pushParent(lua_State* L, ScriptRuntime* runtime, const Ref& ref)
{
    // Each path that finds no parent breaks out of the switch to the nil push at the end.
    switch (ref.kind) {
    case script::Part: {
        // A part index outside the part list has no parent.
        if (ref.id < 0 || ref.id >= int(runtime->parts->size()))
            break;
        // The owner check comes before the destroyed check, so a part in a Folder or Tool reports
        // that object even while it is out of the world.
        auto owner = runtime->partOwners.find(ref.id);
        if (owner != runtime->partOwners.end()) {
            pushRef(L, script::Object, owner->second, 0);
            return;
        }
        const Part& part = (*runtime->parts)[ref.id];
        if (part.destroyed)
            break;
        // A negative parent index means the part sits directly in Workspace.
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
        // A script with an out-of-range index, or one not attached to a valid part, reports
        // Workspace.
        int partIndex = ref.id >= 0 && ref.id < int(runtime->scripts.size()) ? runtime->scripts[ref.id].partIndex : -1;
        if (partIndex >= 0 && partIndex < int(runtime->parts->size()))
            pushRef(L, script::Part, partIndex, 0);
        else
            pushRef(L, script::Workspace, 0, 0);
        return;
    }
    case script::Object: {
        const InstanceRecord* record = runtime->aliveObject(ref.id);
        // A record whose parent kind is Instance counts as unparented and gives nil, as does a
        // dead or missing record.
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

void setPartParent(lua_State* L, ScriptRuntime* runtime, int partIndex, int valueIndex)
{
    Part& part = partOf(L, partIndex);
    Ref* value = toRef(L, valueIndex);
    // A value that isn't a reference must be nil or nothing, which takes the part out of the
    // world; anything else raises.
    if (!value) {
        if (!lua_isnoneornil(L, valueIndex))
            luaL_error(L, "Parent must be an Instance or nil");
        // This also runs for a part that is already destroyed but still owned, so it loses its
        // owner; a part already out and unowned only gets the change report.
        if (!part.destroyed || runtime->partOwners.count(partIndex)) {
            part.destroyed = true;
            runtime->partOwners.erase(partIndex);
            if (part.body)
                runtime->physics->removePart(&part);
        }
        partChanged(runtime, partIndex);
        return;
    }

    const Ref target = *value;
    // Parts in destroyedParts stay locked, while a part removed by setting Parent to nil can come
    // back.
    if (runtime->destroyedParts.count(partIndex))
        luaL_error(L, "the Parent of %s is locked because it was destroyed", part.name.c_str());
    if (runtime->isSelfOrDescendant(target, {script::Part, partIndex, 0}))
        luaL_error(L, "cannot parent %s to itself or its descendant", part.name.c_str());
    // The old owner is dropped before the target is checked, so a refused target still leaves the
    // part without an owner.
    runtime->partOwners.erase(partIndex);

    bool intoTool = false;
    if (target.kind == script::Workspace) {
        part.parent = -1;
    } else if (target.kind == script::Part && target.id >= 0 && target.id < int(runtime->parts->size())) {
        part.parent = target.id;
    } else if (const InstanceRecord* holder = target.kind == script::Object ? runtime->aliveObject(target.id) : nullptr;
               holder && (holder->className == "Folder" || holder->className == "Tool")) {
        // Under a Folder or Tool, the parent index is reset to -1 and the owner map records the
        // object index instead.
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
            if (part.body)
                runtime->physics->removePart(&part);
        }
        // The holder callback fires only for a tool held by a player.
        int holder = toolHolder(runtime, target.id);
        if (holder >= 0 && runtime->callbacks.toolChanged)
            runtime->callbacks.toolChanged(holder);
    } else if (part.destroyed) {
        part.destroyed = false;
        if (!part.isFolder)
            runtime->physics->addPart(&part);
    }
    partChanged(runtime, partIndex);
}

void setObjectParent(lua_State* L, ScriptRuntime* runtime, int objectIndex, int valueIndex)
{
    const std::string className = recordOf(L, objectIndex).className;
    Ref target;
    if (Ref* value = toRef(L, valueIndex)) {
        target = *value;
        // The class check runs before the cycle check, so a refused class raises first.
        if (!acceptsObjects(target, className))
            luaL_error(L, "%s cannot be parented to %s", className.c_str(), runtime->classNameOf(target).c_str());
        if (runtime->isSelfOrDescendant(target, {script::Object, objectIndex, 0}))
            luaL_error(L, "cannot parent %s to itself or its descendant", runtime->objects[objectIndex].name.c_str());
    } else if (!lua_isnoneornil(L, valueIndex)) {
        luaL_error(L, "Parent must be an Instance or nil");
    }

    // A Tool goes through moveTool; any other object only has its parent field rewritten.
    if (className == "Tool")
        moveTool(runtime, objectIndex, {target.kind, target.id, 0});
    else
        runtime->objects[objectIndex].parent = {target.kind, target.id, 0};
    // This also fires when the parent is set to nil.
    if (runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}
