// The tree scripts navigate: class names, names, children, ancestry and
// class rules of every reference, and reading and setting Parent. What each
// kind answers is its descriptor's (instance_kinds.h), filled in the kind's
// own file; this file only asks.
//
// [SECTION] Names and class names
// [SECTION] Children and ancestry
// [SECTION] Parent
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <lualib.h>


using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] Names and class names
//-----------------------------------------------------------------------------

std::string partTypeName(int shape)
{
    switch (shape) {
    case PartShape::Ball:
        return "Ball";
    case PartShape::Wedge:
        return "Wedge";
    case PartShape::Cylinder:
        return "Cylinder";
    default:
        return "Block";
    }
}

std::string RuntimeCore::classNameOf(const Ref& ref) const
{
    const InstanceKind& kind = kindOf(ref.kind);
    return kind.classOf ? kind.classOf(*this, ref) : kind.className;
}

std::string RuntimeCore::nameOf(const Ref& ref) const
{
    return kindOf(ref.kind).name(*this, ref);
}

std::string nameIsClassName(const RuntimeCore& runtime, const Ref& self)
{
    return runtime.classNameOf(self);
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
    kindOf(ref.kind).children(*this, ref, children);
    return children;
}

bool noParent(const RuntimeCore&, const Ref&, Ref&)
{
    return false;
}

bool dataModelParent(const RuntimeCore&, const Ref&, Ref& parent)
{
    parent = {script::DataModel, 0, 0};
    return true;
}

void noChildren(const RuntimeCore&, const Ref&, std::vector<Ref>&)
{
}

void childObjects(const RuntimeCore& runtime, const Ref& self, std::vector<Ref>& out)
{
    runtime.collectChildObjects(self, out);
}

bool noOtherClass(const RuntimeCore&, const Ref&, const std::string&)
{
    return false;
}

bool acceptsAnyObject(const std::string&)
{
    return true;
}

bool acceptsNoObject(const std::string&)
{
    return false;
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
        if (current.kind == ancestor.kind && current.id == ancestor.id)
            return true;
        // Only what scripts move can close a loop, so the walk ends at the
        // first thing they can't move.
        auto moveParent = kindOf(current.kind).moveParent;
        Ref up;
        if (!moveParent || !moveParent(*this, current, up))
            return false;
        current = up;
    }
    return false;
}

bool RuntimeCore::isA(const Ref& ref, const std::string& className) const
{
    return className == "Instance" || className == classNameOf(ref) || kindOf(ref.kind).isA(*this, ref, className);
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
    if (kindOf(parent.kind).holdsTools && parent.id >= 0)
        return parent.id;
    return -1;
}

void partChanged(RuntimeCore* runtime, int partIndex)
{
    if (runtime->callbacks.partChanged)
        runtime->callbacks.partChanged(partIndex);
}

} // namespace

void pushParent(lua_State* L, RuntimeCore* runtime, const Ref& ref)
{
    if (Ref parent; kindOf(ref.kind).parent(*runtime, ref, parent))
        pushRef(L, parent);
    else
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
            if (part.body)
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
            if (part.body)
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
        if (!kindOf(target.kind).acceptsObject(className))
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
