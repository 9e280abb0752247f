// Copies of script-created objects with their children and the parts they
// own. A copy starts without a parent, so the tree doesn't see it yet.
#include "script/instance_new.h"
#include "script/script_runtime.h"
#include "world/part.h"
#include "world/physics_world.h"

int ScriptRuntime::cloneObject(int index)
{
    if (!aliveObject(index))
        return -1;
    const int copy = createObject(objects[index].className, objects[index].name);
    if (copy < 0)
        return -1;
    objects[copy] = objects[index];
    objects[copy].parent = {};
    objects[copy].onServerInvoke = 0;
    objects[copy].playing = false;

    // The list grows as children are copied; copies hang under the new
    // record, never under the source, so the scan ends.
    for (int i = 0; i < int(objects.size()); ++i) {
        const InstanceRecord& child = objects[i];
        if (i == copy || !child.alive || child.parent.kind != script::Object || child.parent.id != index)
            continue;
        int childCopy = cloneObject(i);
        if (childCopy >= 0)
            objects[childCopy].parent = {script::Object, copy, 0};
    }

    std::vector<int> owned;
    for (const auto& [partIndex, owner] : partOwners)
        if (owner == index)
            owned.push_back(partIndex);
    // A tool's parts stay out of the world until it is equipped.
    const bool isTool = objects[copy].className == "Tool";
    for (int partIndex : owned) {
        if (int(parts->size()) >= kScriptPartLimit)
            break;
        if (partIndex >= int(parts->size()))
            continue;
        Part part = (*parts)[partIndex];
        part.body = nullptr;
        part.destroyed = isTool || part.destroyed;
        parts->push_back(part);
        const int newIndex = int(parts->size()) - 1;
        partOwners[newIndex] = copy;
        if (!part.destroyed && !part.isFolder)
            physics->addPart(&parts->back());
        if (callbacks.partChanged)
            callbacks.partChanged(newIndex);
    }
    return copy;
}
