// Reads and writes of the world's parts. Placement writes keep the other half
// of the placement as the part stands now (the body's, for a falling part) so
// that moving a falling part doesn't snap its rotation back, and the reverse.
#include "script/part_properties.h"

#include "platform/finite.h"
#include "script/cframe_math.h"
#include "script/datatypes.h"
#include "script/enums.h"
#include "script/object_names.h"
#include "script/object_resolvers.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "script/script_text.h"
#include "world/part.h"
#include "world/physics_body.h"
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>
#include <lualib.h>

namespace {

// These bound each Size axis separately when the value is passed through clampedOrLow.
constexpr float kMinSize = 0.05f;
constexpr float kMaxSize = 512.0f;

glm::vec3 bodyVelocity(const Part& part)
{
    // A part without a body reads as still.
    return part.body ? linearVelocity(part.body) : glm::vec3(0.0f);
}

bool isVelocityKey(const std::string& key)
{
    // Both names read and write the same body velocity.
    return key == "Velocity" || key == "AssemblyLinearVelocity";
}


// Only a ball or a wedge survives as itself: the runtime can't give a
// script-made cylinder a body, so it becomes a block.
int shapeOfItem(int partTypeItem)
{
    // Any other item name gives a Block; for example, setting Shape to Cylinder reads back as
    // Block.
    const std::string name = enumItemName(PartType, partTypeItem);
    if (name == "Ball")
        return PartShape::Ball;
    if (name == "Wedge")
        return PartShape::Wedge;
    return PartShape::Block;
}

void syncBody(ScriptRuntime* runtime, Part& part)
{
    // A part without a body only has its fields changed.
    if (part.body)
        runtime->physics->syncPart(&part);
}

// A tool's handle changed: the holder's view of the tool must follow.
void reportToolChange(ScriptRuntime* runtime, int partIndex)
{
    // Only a part owned by a Tool, with the callback set, can report a tool change.
    auto owner = runtime->partOwners.find(partIndex);
    if (owner == runtime->partOwners.end() || !runtime->callbacks.toolChanged)
        return;
    const InstanceRecord* tool = runtime->aliveObject(owner->second);
    if (!tool || tool->className != "Tool")
        return;
    // A Tool sitting in Workspace or a Folder isn't held, so no holder is told.
    bool held = tool->parent.kind == script::Character || tool->parent.kind == script::Backpack;
    if (held && tool->parent.id >= 0)
        runtime->callbacks.toolChanged(tool->parent.id);
}

// Sets the velocity of a falling part; anything else keeps still.
void setVelocity(lua_State* L, Part& part)
{
    // The value is checked first, so a bad value raises even for a part with no moving body.
    glm::vec3 velocity = checkVector3(L, 3);
    if (!part.body || bodyType(part.body) != BodyType::Dynamic)
        return;
    // The body is woken before the new velocity is set, so a resting body picks it up.
    wakeBody(part.body);
    setLinearVelocity(part.body, velocity);
}

} // namespace

bool pushPartMember(lua_State* L, ScriptRuntime* runtime, int partIndex, const std::string& key)
{
    const Part& part = partOf(L, partIndex);
    glm::vec3 position, rotation;
    // The placement is read once for all keys; for a falling part it comes from the body.
    runtime->partCFrame(part, position, rotation);

    if (key == "Position")
        pushVector3(L, position);
    else if (key == "Orientation" || key == "Rotation")
        pushVector3(L, rotation);
    else if (key == "CFrame")
        pushCFrame(L, cframeFromPositionEuler(position, rotation));
    else if (key == "Size")
        pushVector3(L, part.size);
    else if (key == "Color")
        pushColor3(L, {part.color.x, part.color.y, part.color.z});
    else if (key == "Transparency")
        lua_pushnumber(L, part.transparency);
    else if (key == "Anchored")
        lua_pushboolean(L, part.anchored);
    else if (key == "CanCollide")
        lua_pushboolean(L, part.canCollide);
    else if (key == "Shape")
        pushEnumItem(L, PartType, enumItemIndex(PartType, partTypeName(part.shape)));
    else if (isVelocityKey(key))
        pushVector3(L, bodyVelocity(part));
    else
        return false;
    return true;
}

void setPartProperty(lua_State* L, ScriptRuntime* runtime, int partIndex, const std::string& key)
{
    Part& part = partOf(L, partIndex);
    glm::vec3 position, rotation;
    // The snapshot is taken before any write, so the half a key doesn't touch is kept as the part
    // stands now.
    runtime->partCFrame(part, position, rotation);

    if (key == "Name") {
        size_t length = 0;
        const char* name = luaL_checklstring(L, 3, &length);
        // The name is cut by byte count at kNameBytes.
        part.name.assign(name, std::min(length, kNameBytes));
    } else if (key == "Position") {
        part.position = checkVector3(L, 3);
        // For example, moving a falling part keeps the body's current rotation rather than its
        // stale field.
        part.rotation = rotation;
        syncBody(runtime, part);
    } else if (key == "Orientation" || key == "Rotation") {
        part.rotation = checkVector3(L, 3);
        part.position = position;
        syncBody(runtime, part);
    } else if (key == "CFrame") {
        // CFrame sets both halves, so the snapshot is not used here.
        CFrame frame = checkCFrame(L, 3);
        part.position = frame.position;
        part.rotation = cframeToEulerDegrees(frame);
        syncBody(runtime, part);
    } else if (key == "Size") {
        const glm::vec3 size = checkVector3(L, 3);
        part.size = {clampedOrLow(size.x, kMinSize, kMaxSize), clampedOrLow(size.y, kMinSize, kMaxSize),
            clampedOrLow(size.z, kMinSize, kMaxSize)};
        // Size, CanCollide and Shape rebuild the body, while placement and Anchored only sync it.
        runtime->rebuildPartBody(part);
    } else if (key == "Color") {
        Color3 color = clampedColor(checkColor3(L, 3));
        part.color = {color.r, color.g, color.b};
    } else if (key == "Transparency") {
        part.transparency = clampedOrLow(float(luaL_checknumber(L, 3)), 0.0f, 1.0f);
    } else if (key == "Anchored") {
        // Any value other than nil or false counts as true.
        part.anchored = lua_toboolean(L, 3);
        syncBody(runtime, part);
    } else if (key == "CanCollide") {
        part.canCollide = lua_toboolean(L, 3);
        runtime->rebuildPartBody(part);
    } else if (key == "Shape") {
        part.shape = shapeOfItem(checkEnumArg(L, 3, PartType));
        runtime->rebuildPartBody(part);
    } else if (isVelocityKey(key)) {
        // A velocity write returns early, so neither the part nor the tool change is reported.
        setVelocity(L, part);
        return;
    } else {
        luaL_error(L, "%s is not a settable property of Part", key.c_str());
    }
    // Every other successful set, including Name and Color, reports both the tool and the part
    // change.
    reportToolChange(runtime, partIndex);
    if (runtime->callbacks.partChanged)
        runtime->callbacks.partChanged(partIndex);
}
