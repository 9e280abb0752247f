/*
 * Implements the script methods Clone, Destroy and ApplyImpulse on instance references, choosing
 * the path by the reference's kind. Cloning a part copies its record into the runtime's part list,
 * takes it out of the world and pushes a new part reference. Cloning an object goes through the
 * runtime's cloneObject and pushes the new index. Destroy hands the index to the runtime's part or
 * object destroy. ApplyImpulse sets a dynamic body's velocity directly, without a force step.
 */
#include "script/instance_methods.h"

#include "script/datatypes.h"
#include "script/instance_new.h"
#include "script/object_resolvers.h"
#include "script/script_refs.h"
#include "script/script_runtime.h"
#include "world/part.h"
#include "world/physics_body.h"

#include <algorithm>
#include <lualib.h>

namespace {

// The smallest mass an impulse divides by, so a body of no mass can't take
// an infinite velocity.
constexpr float kMinImpulseMass = 0.001f;

// The copy starts out of the world, with no body, until a script parents it.
int clonePart(lua_State* L, ScriptRuntime* runtime, int partIndex)
{
    // The limit is checked before anything is copied, so a raised error leaves the part list as it
    // was.
    if (int(runtime->parts->size()) >= kScriptPartLimit)
        luaL_error(L, "part limit reached (%d)", kScriptPartLimit);
    Part copy = partOf(L, partIndex);
    runtime->partCFrame(copy, copy.position, copy.rotation);
    // Clearing the body keeps the copy from sharing the source's physics body; together with the
    // next two lines it gets the same out-of-world flags newScriptPart gives.
    copy.body = nullptr;
    copy.parent = -1;
    copy.destroyed = true;
    runtime->parts->push_back(copy);
    // The new part is the last element: with 10 parts before the push, size becomes 11 and the
    // reference gets index 10.
    pushRef(L, script::Part, int(runtime->parts->size()) - 1, 0);
    return 1;
}

} // namespace

int m_clone(lua_State* L)
{
    const script::Ref self = checkInstance(L, 1);
    ScriptRuntime* runtime = runtimeOf(L);
    if (self.kind == script::Part)
        return clonePart(L, runtime, self.id);
    if (self.kind != script::Object)
        luaL_error(L, "%s cannot be cloned", runtime->classNameOf(self).c_str());
    recordOf(L, self.id);
    int index = runtime->cloneObject(self.id);
    // A negative index is how cloneObject reports failure, matching createObject's -1 at the
    // object limit.
    if (index < 0)
        luaL_error(L, "instance limit reached");
    pushRef(L, script::Object, index, 0);
    return 1;
}

int m_destroy(lua_State* L)
{
    const script::Ref self = checkInstance(L, 1);
    ScriptRuntime* runtime = runtimeOf(L);
    if (self.kind == script::Part)
        runtime->destroyPart(self.id);
    else if (self.kind == script::Object)
        runtime->destroyObject(self.id);
    else
        luaL_error(L, "%s cannot be destroyed", runtime->classNameOf(self).c_str());
    return 0;
}

int m_applyImpulse(lua_State* L)
{
    const script::Ref self = checkInstanceOf(L, 1, script::Part, "Part");
    Part& part = partOf(L, self.id);
    // Parts without a body, or whose body is not dynamic, ignore the call and raise no error.
    if (!part.body || bodyType(part.body) != BodyType::Dynamic)
        return 0;
    const glm::vec3 impulse = checkVector3(L, 2);
    wakeBody(part.body);
    // The impulse divided by mass is added to the current velocity: (0,10,0) on a mass of 2 adds
    // (0,5,0), and a mass of 0 divides by 0.001 and adds (0,10000,0).
    setLinearVelocity(part.body, linearVelocity(part.body) + impulse / std::max(bodyMass(part.body), kMinImpulseMass));
    return 0;
}
