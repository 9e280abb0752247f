// How instances come and go: Instance.new and the defaults of new objects
// and parts, Clone, and Destroy.
//
// [SECTION] Instance.new
// [SECTION] Clone
// [SECTION] Destroy
#include "script/instance_kinds.h"

#include "script/runtime_core.h"
#include "script/script_limits.h"
#include "script/script_refs.h"
#include "script/script_text.h"
#include "script/subtree_index.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <lualib.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

//-----------------------------------------------------------------------------
// [SECTION] Instance.new
//-----------------------------------------------------------------------------

namespace {

// The classes Instance.new makes as objects; "Part" makes a world part.
constexpr std::array<const char*, 23> kCreatableClasses {
    "Folder",    "IntValue",   "NumberValue", "StringValue",  "BoolValue",    "RemoteEvent",
    "RemoteFunction", "ClickDetector", "Sound", "Tool",       "Team",         "ScreenGui",
    "Frame",     "TextLabel",  "TextButton",  "TextBox",      "ImageLabel",   "ImageButton",
    "UIListLayout", "UIGridLayout", "UIPadding", "UICorner",  "UIStroke",
};

} // namespace

std::span<const char* const> creatableObjectClasses()
{
    return kCreatableClasses;
}

namespace {

bool isCreatable(const std::string& className)
{
    return std::any_of(kCreatableClasses.begin(), kCreatableClasses.end(),
                       [&](const char* name) { return className == name; });
}

// A script's new part stays out of the world until it is parented.
Part newScriptPart()
{
    Part part;
    part.name = "Part";
    part.parent = -1;
    part.destroyed = true;
    part.position = {0.0f, 5.0f, 0.0f};
    part.size = {4.0f, 1.0f, 2.0f};
    part.color = {0.64f, 0.64f, 0.64f};
    part.anchored = false;
    part.canCollide = true;
    part.shape = PartShape::Block;
    return part;
}

void applyClassDefaults(InstanceRecord& record)
{
    const std::string& name = record.className;
    if (name == "Frame") {
        record.size = {0.0f, 100.0f, 0.0f, 100.0f};
    } else if (name == "TextLabel" || name == "TextButton" || name == "TextBox") {
        record.size = {0.0f, 200.0f, 0.0f, 50.0f};
        record.text = name == "TextLabel" ? "Label" : name == "TextButton" ? "Button" : "";
        if (name == "TextButton")
            record.backgroundColor3 = {0.88f, 0.88f, 0.88f};
    } else if (name == "ImageLabel" || name == "ImageButton") {
        record.size = {0.0f, 100.0f, 0.0f, 100.0f};
        record.backgroundTransparency = 1.0f;
    } else if (name == "Sound") {
        record.volume = 0.5f;
    }
}

// What a record is charged to the heap as: itself twice (its block in the
// list and the list's own bookkeeping, with room to spare) and the longest
// texts its fields take (name, text, placeholder, sound id, image), each in a
// block of its own.
constexpr size_t kLongestTexts[] = {kNameBytes, 500, 200, 47, 63};
// A remote's place in RuntimeCore::remotesByName: a node for its index, and
// one for its name with the name's text. It fits in the room the record is
// charged beside itself.
constexpr uint64_t kRemoteNameEntryBytes = sizeof(std::pair<const std::string, std::set<int>>) + kNameBytes + 1 +
                                           sizeof(int) + 6 * sizeof(void*) + 3 * kHostAllocationOverhead;
static_assert(kRemoteNameEntryBytes <= sizeof(InstanceRecord));

constexpr uint64_t objectHostBytes()
{
    uint64_t bytes = 2 * sizeof(InstanceRecord);
    for (size_t text : kLongestTexts)
        bytes += text + 1 + kHostAllocationOverhead;
    return bytes;
}

bool hasParentArgument(lua_State* L)
{
    return lua_gettop(L) > 1 && !lua_isnil(L, 2);
}

} // namespace

int RuntimeCore::createObject(const std::string& className, const std::string& name)
{
    if (int(objects.size()) >= kObjectLimit)
        return -1;
    InstanceRecord record;
    record.className = className;
    record.name = name;
    applyClassDefaults(record);
    // Without a parent it is in no list yet.
    objects.push_back(std::move(record));
    // Records stay for the runtime's life, so each is charged once.
    chargeHost(objectHostBytes());
    const int index = int(objects.size()) - 1;
    noteRemoteName(index);
    return index;
}

int newInstance(lua_State* L)
{
    const std::string className = checkText(L, 1);
    RuntimeCore* runtime = runtimeOf(L);

    if (className == "Part") {
        if (int(runtime->parts->size()) >= kScriptPartLimit)
            luaL_error(L, "part limit reached (%d)", kScriptPartLimit);
        runtime->parts->push_back(newScriptPart());
        int index = int(runtime->parts->size()) - 1;
        // Out of the world, a new part is in no list; this marks none unless
        // an owner entry outlived an earlier world's part of this index.
        runtime->partListingChanged(index);
        if (hasParentArgument(L))
            setPartParent(L, runtime, index, 2);
        pushRef(L, script::Part, index, 0);
        return 1;
    }

    if (!isCreatable(className))
        luaL_error(L, "Instance.new(\"%s\") is not supported", className.c_str());
    if (!runtime->roomForHost(objectHostBytes()))
        luaL_error(L, "not enough memory");
    int index = runtime->createObject(className, className);
    if (index < 0)
        luaL_error(L, "instance limit reached");
    if (hasParentArgument(L))
        setObjectParent(L, runtime, index, 2);
    pushRef(L, script::Object, index, 0);
    return 1;
}

//-----------------------------------------------------------------------------
// [SECTION] Clone
//-----------------------------------------------------------------------------

// Copies of script-created objects with their children and the parts they
// own. A copy starts without a parent, so the tree doesn't see it yet.
int RuntimeCore::cloneObject(int index)
{
    SubtreeIndex tree;
    return cloneObject(index, tree);
}

int RuntimeCore::cloneObject(int index, SubtreeIndex& tree)
{
    if (!aliveObject(index))
        return -1;
    const int copy = createObject(objects[index].className, objects[index].name);
    if (copy < 0)
        return -1;
    objects[copy] = objects[index];
    placeObject(copy, {});
    objects[copy].onServerInvoke = 0;
    objects[copy].playing = false;

    // Copies hang under the new record, never under the source, so the
    // lists the walk made stay the sources' own.
    for (int child : tree.objectsUnder(*this, script::Object, index)) {
        int childCopy = cloneObject(child, tree);
        if (childCopy >= 0) {
            placeObject(childCopy, {script::Object, copy, 0});
            objectListingChanged(childCopy);
        }
    }

    const std::vector<int>& owned = tree.partsOwnedBy(*this, index);
    // A tool's parts stay out of the world until it is equipped.
    const bool isTool = objects[copy].className == "Tool";
    for (int partIndex : owned) {
        if (int(parts->size()) >= kScriptPartLimit)
            break;
        if (partIndex >= int(parts->size()))
            continue;
        Part part = (*parts)[partIndex];
        part.destroyed = isTool || part.destroyed;
        parts->push_back(part);
        const int newIndex = int(parts->size()) - 1;
        setPartOwner(newIndex, copy);
        if (!part.destroyed && !part.isFolder)
            physics->addPart(&parts->back());
        partListingChanged(newIndex);
        if (callbacks.partChanged)
            callbacks.partChanged(newIndex);
    }
    return copy;
}

// The copy starts out of the world, with no body, until a script parents it.
int pushPartClone(lua_State* L, RuntimeCore* runtime, const script::Ref& self)
{
    const int partIndex = self.id;
    if (int(runtime->parts->size()) >= kScriptPartLimit)
        luaL_error(L, "part limit reached (%d)", kScriptPartLimit);
    Part copy = partOf(L, partIndex);
    runtime->partCFrame(copy, copy.position, copy.rotation);
    copy.parent = -1;
    copy.destroyed = true;
    runtime->parts->push_back(copy);
    const int index = int(runtime->parts->size()) - 1;
    // Like a new part, in no list.
    runtime->partListingChanged(index);
    pushRef(L, script::Part, index, 0);
    return 1;
}

int pushObjectClone(lua_State* L, RuntimeCore* runtime, const script::Ref& self)
{
    recordOf(L, self.id);
    int index = runtime->cloneObject(self.id);
    if (index < 0)
        luaL_error(L, "instance limit reached");
    pushRef(L, script::Object, index, 0);
    return 1;
}

int cloneInstance(lua_State* L)
{
    const script::Ref self = checkInstance(L, 1);
    RuntimeCore* runtime = runtimeOf(L);
    const InstanceKind& kind = kindOf(self.kind);
    if (!kind.clone)
        luaL_error(L, "%s cannot be cloned", runtime->classNameOf(self).c_str());
    return kind.clone(L, runtime, self);
}

//-----------------------------------------------------------------------------
// [SECTION] Destroy
//-----------------------------------------------------------------------------

// Records and parts keep their index for good; only their alive and
// destroyed flags change.
void RuntimeCore::destroyObject(int index)
{
    SubtreeIndex tree;
    destroyObject(index, tree);
}

void RuntimeCore::destroyObject(int index, SubtreeIndex& tree)
{
    InstanceRecord* record = aliveObject(index);
    if (!record)
        return;
    if (record->className == "Sound")
        stopSoundObject(index);
    int holder = -1;
    if (record->className == "Tool" && kindOf(record->parent.kind).holdsTools)
        holder = record->parent.id;
    if (record->className == "Team")
        for (auto& [playerId, player] : players)
            if (player.team == index)
                player.team = -1;
    objectListingChanged(index);
    forgetRemoteName(index);
    record->alive = false;

    for (int child : tree.objectsUnder(*this, script::Object, index))
        destroyObject(child, tree);
    destroyParts(tree.partsOwnedBy(*this, index), tree);

    if (holder >= 0 && callbacks.toolChanged)
        callbacks.toolChanged(holder);
    if (callbacks.objectsChanged)
        callbacks.objectsChanged();
}

void RuntimeCore::destroyPart(int partIndex)
{
    SubtreeIndex tree;
    destroyParts({partIndex}, tree);
}

void RuntimeCore::destroyParts(const std::vector<int>& roots, SubtreeIndex& tree)
{
    // Each part and every part below it by part index, in turn; parts that
    // belong to objects are reached through their objects instead. A part
    // listed once in this walk isn't listed again.
    if (roots.empty())
        return;
    tree.listParts(*this);
    std::vector<int> listed;
    for (int root : roots) {
        if (tree.isListedPart(root)) {
            if (tree.partSeen(root))
                continue;
            tree.markPartSeen(root);
        }
        size_t next = listed.size();
        listed.push_back(root);
        for (; next < listed.size(); ++next) {
            const int at = listed[next];
            if (!tree.isListedPart(at))
                continue;
            for (int child = tree.firstChildPart(*this, at); child >= 0; child = tree.nextSiblingPart(child)) {
                if (!tree.partSeen(child)) {
                    tree.markPartSeen(child);
                    listed.push_back(child);
                }
            }
        }
    }

    for (int index : listed) {
        partListingChanged(index);
        destroyedParts.insert(index);
        forgetPartOwner(index);
        // Without an owner it is shown under its parent index until it
        // leaves the world below; that list loses it then.
        partListingChanged(index);
        for (int child : tree.objectsUnder(*this, script::Part, index))
            destroyObject(child, tree);
        if (index < 0 || index >= int(parts->size()))
            continue;
        Part& part = (*parts)[index];
        if (part.destroyed)
            continue;
        part.destroyed = true;
        physics->removePart(&part);
        if (callbacks.partChanged)
            callbacks.partChanged(index);
    }
}

int destroyInstance(lua_State* L)
{
    const script::Ref self = checkInstance(L, 1);
    RuntimeCore* runtime = runtimeOf(L);
    const InstanceKind& kind = kindOf(self.kind);
    if (!kind.destroy)
        luaL_error(L, "%s cannot be destroyed", runtime->classNameOf(self).c_str());
    SubtreeIndex tree;
    kind.destroy(runtime, self, tree);
    return 0;
}
