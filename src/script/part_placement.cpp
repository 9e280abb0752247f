// Where a part is now, and how a part takes a new body. A falling part's
// fields lag behind its body until the next physics step, so reads go to the
// body whenever the simulation owns the part.
#include "script/script_runtime.h"
#include "world/angles.h"
#include "world/part.h"
#include "world/physics_body.h"
#include "world/physics_world.h"

void ScriptRuntime::partCFrame(const Part& part, glm::vec3& position, glm::vec3& rotation) const
{
    position = part.position;
    rotation = part.rotation;
    if (part.body && bodyType(part.body) == BodyType::Dynamic) {
        position = bodyPosition(part.body);
        rotation = eulerDegreesFromRotation(bodyOrientation(part.body));
    }
}

void ScriptRuntime::rebuildPartBody(Part& part)
{
    if (part.destroyed || part.isFolder)
        return;
    if (part.body)
        physics->removePart(&part);
    physics->addPart(&part);
}
