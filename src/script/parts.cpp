// The Part kind: the world's parts as scripts see them.
//
// [SECTION] Where a part is, and its body
// [SECTION] Parent
// [SECTION] Member rows
// [SECTION] Methods and events
// [SECTION] Place in the tree
//
// Placement writes keep the other half of the placement as the part stands
// now (the body's, for a falling part) so that moving a falling part doesn't
// snap its rotation back, and the reverse.
#include "platform/character_cut.h"
#include "platform/finite.h"
#include "script/cframe_math.h"
#include "script/datatypes.h"
#include "script/enums.h"
#include "script/instance_kinds.h"
#include "script/runtime_core.h"
#include "script/script_refs.h"
#include "script/script_text.h"
#include "script/signal_ids.h"
#include "world/angles.h"
#include "world/part.h"
#include "world/physics_body.h"
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>
#include <lualib.h>

using script::Ref;

//-----------------------------------------------------------------------------
// [SECTION] Where a part is, and its body
//-----------------------------------------------------------------------------

// A falling part's fields lag behind its body until the next physics step,
// so reads go to the body whenever the simulation owns the part.
void RuntimeCore::partCFrame(const Part& part, glm::vec3& position, glm::vec3& rotation) const
{
    position = part.position;
    rotation = part.rotation;
    // An anchored part's fields are its placement: the simulation never
    // writes a body's back into them (PhysicsWorld::step), so its body is
    // not looked up.
    if (part.anchored)
        return;
    btRigidBody* body = physics->bodyOf(&part);
    if (body && bodyType(body) == BodyType::Dynamic) {
        position = bodyPosition(body);
        rotation = eulerDegreesFromRotation(bodyOrientation(body));
    }
}

void RuntimeCore::rebuildPartBody(Part& part)
{
    if (part.destroyed || part.isFolder)
        return;
    physics->removePart(&part);
    physics->addPart(&part);
}

//-----------------------------------------------------------------------------
// [SECTION] Parent
//-----------------------------------------------------------------------------

// A part leaves and re-enters the world through its destroyed flag.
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
            runtime->forgetPartOwner(partIndex);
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
    runtime->forgetPartOwner(partIndex);
    ++runtime->partParentWrites;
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
        runtime->setPartOwner(partIndex, target.id);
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

namespace {

constexpr float kMinSize = 0.05f;
constexpr float kMaxSize = 512.0f;

// The smallest mass an impulse divides by, so a body of no mass can't take
// an infinite velocity.
constexpr float kMinImpulseMass = 0.001f;

glm::vec3 bodyVelocity(const RuntimeCore* runtime, const Part& part)
{
    btRigidBody* body = runtime->physics->bodyOf(&part);
    return body ? linearVelocity(body) : glm::vec3(0.0f);
}

// Only a ball or a wedge survives as itself: the runtime can't give a
// script-made cylinder a body, so it becomes a block.
PartShape shapeOfItem(int partTypeItem)
{
    const std::string name = enumItemName(PartType, partTypeItem);
    if (name == "Ball")
        return PartShape::Ball;
    if (name == "Wedge")
        return PartShape::Wedge;
    return PartShape::Block;
}

void syncBody(RuntimeCore* runtime, Part& part)
{
    runtime->physics->syncPart(&part);
}

//-----------------------------------------------------------------------------
// [SECTION] Member rows
//-----------------------------------------------------------------------------

// Finds the part's cached name current (or makes a new string the cached
// one), stamps it with this epoch and pushes it. Out of line: the read that
// finds its stamp current saves no registers for this rarer path.
[[gnu::noinline]] void refreshPartName(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    if (self.id < 0 || self.id >= int(runtime->parts->size())) {
        pushText(L, "");
        return;
    }
    const std::string& name = partOf(L, self.id).name;
    CachedName& cache = runtime->partCache[size_t(self.id)].name;
    lua_State* names = runtime->partNames;
    const int slot = self.id + 1;
    const int top = lua_gettop(names);
    // Room for the slot, and above it for the value lua_xpush passes
    // through; past what a stack may hold the name is made anew.
    if (!lua_checkstack(names, std::max(slot - top, 0) + 1)) {
        pushText(L, name);
        return;
    }
    if (slot > top)
        lua_settop(names, slot);
    if (!cache.held || !sameText(cache.text, name)) {
        pushText(L, name);
        lua_xpush(L, names, -1);
        lua_replace(names, slot);
        cache.text = name;
        cache.held = true;
    } else {
        lua_xpush(names, L, slot);
    }
    cache.epoch = runtime->worldEpoch();
}

// A part's name changes only where the world epoch moves on (the host's
// changes) or by a script's rename, which clears the stamp: a name stamped
// with this epoch is pushed without looking at the part.
void pushPartName(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    const std::vector<PartCache>& cache = runtime->partCache;
    const size_t id = size_t(unsigned(self.id));
    if (id < cache.size() && cache[id].name.epoch == runtime->worldEpoch()) {
        lua_xpush(runtime->partNames, L, int(id) + 1);
        return;
    }
    refreshPartName(L, runtime, self);
}

// One half of the placement: the position, or the rotation in Euler degrees.
enum class Half { Position, Rotation };

glm::vec3 placementHalf(lua_State* L, RuntimeCore* runtime, const Ref& self, Half half)
{
    glm::vec3 position, rotation;
    runtime->partCFrame(partOf(L, self.id), position, rotation);
    return half == Half::Position ? position : rotation;
}

// Writes one half and keeps the other where the part stands now.
void setPlacementHalf(lua_State* L, RuntimeCore* runtime, const Ref& self, Half half)
{
    Part& part = partOf(L, self.id);
    glm::vec3 position, rotation;
    runtime->partCFrame(part, position, rotation);
    (half == Half::Position ? position : rotation) = checkVector3(L, 3);
    part.position = position;
    part.rotation = rotation;
    syncBody(runtime, part);
}

void getPosition(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    pushVector3(L, placementHalf(L, runtime, self, Half::Position));
}

void setPosition(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    setPlacementHalf(L, runtime, self, Half::Position);
}

void getOrientation(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    pushVector3(L, placementHalf(L, runtime, self, Half::Rotation));
}

void setOrientation(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    setPlacementHalf(L, runtime, self, Half::Rotation);
}

void getCFrame(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    glm::vec3 position, rotation;
    runtime->partCFrame(partOf(L, self.id), position, rotation);
    pushCFrame(L, cframeFromPositionEuler(position, rotation));
}

void setCFrame(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    CFrame frame = checkCFrame(L, 3);
    part.position = frame.position;
    part.rotation = cframeToEulerDegrees(frame);
    syncBody(runtime, part);
}

void getSize(lua_State* L, RuntimeCore*, const Ref& self)
{
    pushVector3(L, partOf(L, self.id).size);
}

void setSize(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    const glm::vec3 size = checkVector3(L, 3);
    part.size = {clampedOrLow(size.x, kMinSize, kMaxSize), clampedOrLow(size.y, kMinSize, kMaxSize),
        clampedOrLow(size.z, kMinSize, kMaxSize)};
    runtime->rebuildPartBody(part);
}

void getColor(lua_State* L, RuntimeCore*, const Ref& self)
{
    const Part& part = partOf(L, self.id);
    pushColor3(L, {part.color.x, part.color.y, part.color.z});
}

void setColor(lua_State* L, RuntimeCore*, const Ref& self)
{
    Part& part = partOf(L, self.id);
    Color3 color = clampedColor(checkColor3(L, 3));
    part.color = {color.r, color.g, color.b};
}

void getTransparency(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushnumber(L, partOf(L, self.id).transparency);
}

void setTransparency(lua_State* L, RuntimeCore*, const Ref& self)
{
    Part& part = partOf(L, self.id);
    part.transparency = clampedOrLow(float(luaL_checknumber(L, 3)), 0.0f, 1.0f);
}

void getAnchored(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushboolean(L, partOf(L, self.id).anchored);
}

void setAnchored(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    part.anchored = lua_toboolean(L, 3);
    syncBody(runtime, part);
}

void getCanCollide(lua_State* L, RuntimeCore*, const Ref& self)
{
    lua_pushboolean(L, partOf(L, self.id).canCollide);
}

void setCanCollide(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    part.canCollide = lua_toboolean(L, 3);
    runtime->rebuildPartBody(part);
}

void getShape(lua_State* L, RuntimeCore*, const Ref& self)
{
    pushEnumItem(L, PartType, enumItemIndex(PartType, partTypeName(partOf(L, self.id).shape)));
}

void setShape(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    part.shape = shapeOfItem(checkEnumArg(L, 3, PartType));
    runtime->rebuildPartBody(part);
}

void getVelocity(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    pushVector3(L, bodyVelocity(runtime, partOf(L, self.id)));
}

// Sets the velocity of a falling part; anything else keeps still.
void setVelocity(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    glm::vec3 velocity = checkVector3(L, 3);
    btRigidBody* body = runtime->physics->bodyOf(&part);
    if (!body || bodyType(body) != BodyType::Dynamic)
        return;
    wakeBody(body);
    setLinearVelocity(body, velocity);
}

void setName(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    Part& part = partOf(L, self.id);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 3, &length);
    part.name = cutToWholeCharacters({name, length}, kNameBytes);
    runtime->partCache[size_t(self.id)].name.epoch = 0; // partOf made the entry
    runtime->partListingChanged(self.id);
}

void setParent(lua_State* L, RuntimeCore* runtime, const Ref& self)
{
    setPartParent(L, runtime, self.id, 3);
}

// Parent is read through every instance's rows, and Name too, through the
// getter here (a cached string); a velocity only moves the body, so the host
// hears of nothing.
const MemberRow kPartMembers[] = {
    {"Name", pushPartName, setName, kAnnounced},
    {"Parent", nullptr, setParent},
    {"Position", getPosition, setPosition, kAnnounced},
    {"Orientation", getOrientation, setOrientation, kAnnounced},
    {"Rotation", getOrientation, setOrientation, kAnnounced},
    {"CFrame", getCFrame, setCFrame, kAnnounced},
    {"Size", getSize, setSize, kAnnounced},
    {"Color", getColor, setColor, kAnnounced},
    {"Transparency", getTransparency, setTransparency, kAnnounced},
    {"Anchored", getAnchored, setAnchored, kAnnounced},
    {"CanCollide", getCanCollide, setCanCollide, kAnnounced},
    {"Shape", getShape, setShape, kAnnounced},
    {"Velocity", getVelocity, setVelocity},
    {"AssemblyLinearVelocity", getVelocity, setVelocity},
};

void resolvePart(lua_State* L, const Ref& self)
{
    partOf(L, self.id);
}

void resolvePartForWrite(lua_State* L, RuntimeCore*, const Ref& self)
{
    partOf(L, self.id);
}

// The host redraws the part; a tool's handle changed, so the holder's view
// of the tool must follow too.
void announcePart(RuntimeCore* runtime, const Ref& self)
{
    auto owner = runtime->partOwners.find(self.id);
    if (owner != runtime->partOwners.end() && runtime->callbacks.toolChanged) {
        const InstanceRecord* tool = runtime->aliveObject(owner->second);
        bool held = tool && tool->className == "Tool" && kindOf(tool->parent.kind).holdsTools;
        if (held && tool->parent.id >= 0)
            runtime->callbacks.toolChanged(tool->parent.id);
    }
    if (runtime->callbacks.partChanged)
        runtime->callbacks.partChanged(self.id);
}

//-----------------------------------------------------------------------------
// [SECTION] Methods and events
//-----------------------------------------------------------------------------

// part:ApplyImpulse(impulse): only bodies the simulation moves take it.
int applyPartImpulse(lua_State* L)
{
    const Ref self = checkInstanceOf(L, 1, script::Part, "Part");
    Part& part = partOf(L, self.id);
    btRigidBody* body = runtimeOf(L)->physics->bodyOf(&part);
    if (!body || bodyType(body) != BodyType::Dynamic)
        return 0;
    const glm::vec3 impulse = checkVector3(L, 2);
    wakeBody(body);
    setLinearVelocity(body, linearVelocity(body) + impulse / std::max(bodyMass(body), kMinImpulseMass));
    return 0;
}

const MethodRow kPartMethods[] = {
    {"ApplyImpulse", applyPartImpulse},
    {"Destroy", destroyInstance},
    {"Clone", cloneInstance},
};

const EventRow kPartEvents[] = {
    {"Touched", SignalId::Touched},
    {"TouchEnded", SignalId::TouchEnded},
};

//-----------------------------------------------------------------------------
// [SECTION] Place in the tree
//-----------------------------------------------------------------------------

// A part index the world no longer has (the host dropped its part) still
// answers, as a plain part without name or parent.
const Part* partAt(const RuntimeCore& runtime, const Ref& self)
{
    return self.id >= 0 && self.id < int(runtime.parts->size()) ? &(*runtime.parts)[size_t(self.id)] : nullptr;
}

std::string partClass(const RuntimeCore& runtime, const Ref& self)
{
    const Part* part = partAt(runtime, self);
    return !part ? "Part" : part->isFolder ? "Folder" : part->isSpawnLocation ? "SpawnLocation" : "Part";
}

std::string partName(const RuntimeCore& runtime, const Ref& self)
{
    const Part* part = partAt(runtime, self);
    return part ? part->name : "";
}

// An owner (Folder or Tool) holds the part even while it is out of the
// world; otherwise a part out of the world has no parent.
bool partParent(const RuntimeCore& runtime, const Ref& self, Ref& parent)
{
    const Part* part = partAt(runtime, self);
    if (!part)
        return false;
    auto owner = runtime.partOwners.find(self.id);
    if (owner != runtime.partOwners.end()) {
        parent = {script::Object, owner->second, 0};
        return true;
    }
    if (part->destroyed)
        return false;
    parent = part->parent < 0 ? Ref {script::Workspace, 0, 0} : Ref {script::Part, part->parent, 0};
    return true;
}

// The owner, else the parent index, whether or not the part is in the
// world: a part out of it can come back under the same parent.
bool partMoveParent(const RuntimeCore& runtime, const Ref& self, Ref& parent)
{
    auto owner = runtime.partOwners.find(self.id);
    if (owner != runtime.partOwners.end()) {
        parent = {script::Object, owner->second, 0};
        return true;
    }
    const Part* part = partAt(runtime, self);
    if (!part || part->parent < 0)
        return false;
    parent = {script::Part, part->parent, 0};
    return true;
}

void partChildren(const RuntimeCore& runtime, const Ref& self, std::vector<Ref>& out)
{
    runtime.collectChildParts(self.id, out);
    runtime.collectChildObjects(self, out);
}

bool partIsA(const RuntimeCore& runtime, const Ref& self, const std::string& className)
{
    const Part* part = partAt(runtime, self);
    return part && !part->isFolder && (className == "BasePart" || className == "PVInstance" || className == "Part");
}

void destroyPartRef(RuntimeCore* runtime, const Ref& self, SubtreeIndex& tree)
{
    runtime->destroyParts({self.id}, tree);
}

} // namespace

const InstanceKind kPartKind {
    .kind = script::Part,
    .members = kPartMembers,
    .methods = kPartMethods,
    .events = kPartEvents,
    .resolve = resolvePart,
    .gettersResolve = true,
    .beforeSet = resolvePartForWrite,
    .announce = announcePart,
    .settableClass = "Part",
    .className = "Part",
    .name = partName,
    .parent = partParent,
    .children = partChildren,
    .isA = partIsA,
    .acceptsObject = acceptsAnyObject,
    .classOf = partClass,
    .moveParent = partMoveParent,
    .clone = pushPartClone,
    .destroy = destroyPartRef,
    .tweenable = true,
};

const InstanceKind& partKind()
{
    return kPartKind;
}
