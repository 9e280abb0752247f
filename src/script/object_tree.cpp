// The tree scripts navigate: class names, names, children, ancestry and
// class rules of every reference, reading Parent and setting an object's (a
// part's is the Part kind's, in parts.cpp). What each kind answers is its
// descriptor's (instance_kinds.h), filled in the kind's own file; this file
// only asks.
//
// [SECTION] Names and class names
// [SECTION] Children and ancestry
// [SECTION] Parent
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "world/part.h"

#include <lualib.h>

using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] Names and class names
//-----------------------------------------------------------------------------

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

// The answers many kinds share.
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

void RuntimeCore::placeObject(int objectIndex, const Ref& parent)
{
    objects[objectIndex].parent = parent;
    ++objectParentWrites;
}

void RuntimeCore::setPartOwner(int partIndex, int objectIndex)
{
    forgetPartOwner(partIndex);
    partOwners[partIndex] = objectIndex;
    ownedParts[objectIndex].insert(partIndex);
}

bool RuntimeCore::forgetPartOwner(int partIndex)
{
    auto owner = partOwners.find(partIndex);
    if (owner == partOwners.end())
        return false;
    auto owned = ownedParts.find(owner->second);
    if (owned != ownedParts.end()) {
        owned->second.erase(partIndex);
        if (owned->second.empty())
            ownedParts.erase(owned);
    }
    partOwners.erase(owner);
    return true;
}

void RuntimeCore::objectListingChanged(int objectIndex)
{
    const InstanceRecord* record = aliveObject(objectIndex);
    if (record && record->parent.kind != script::Instance) {
        treeChanged({record->parent.kind, record->parent.id, 0});
        objectParentsEver.insert({record->parent.kind, record->parent.id});
    }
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

// Parts leave and re-enter the world through their destroyed flag (parts.cpp,
// setPartParent); objects only change their parent field.
void pushParent(lua_State* L, RuntimeCore* runtime, const Ref& ref)
{
    if (Ref parent; kindOf(ref.kind).parent(*runtime, ref, parent))
        pushRef(L, parent);
    else
        lua_pushnil(L);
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
        runtime->placeObject(objectIndex, {target.kind, target.id, 0});
        runtime->objectListingChanged(objectIndex);
    }
    if (runtime->callbacks.objectsChanged)
        runtime->callbacks.objectsChanged();
}
