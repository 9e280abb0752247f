// Destroying objects and parts. Records and parts keep their index for
// good; only their alive and destroyed flags change.
#include "script/script_runtime.h"
#include "world/part.h"
#include "world/physics_world.h"

namespace {

// Collects the indices before anything is destroyed, so the caller's recursion walks a fixed list
// while flags change under it.
std::vector<int> aliveObjectsUnder(const ScriptRuntime& runtime, const script::Ref& parent)
{
    std::vector<int> indices;
    for (int i = 0; i < int(runtime.objects.size()); ++i) {
        const InstanceRecord& record = runtime.objects[i];
        if (record.alive && record.parent.kind == parent.kind && record.parent.id == parent.id)
            indices.push_back(i);
    }
    return indices;
}

} // namespace

void ScriptRuntime::stopSoundObject(int index)
{
    InstanceRecord* sound = aliveObject(index);
    if (!sound || !sound->playing)
        return;
    sound->playing = false;
    if (callbacks.stopSound)
        callbacks.stopSound(isClient ? index + 1000000 : index);
}

void ScriptRuntime::destroyObject(int index)
{
    InstanceRecord* record = aliveObject(index);
    if (!record)
        return;
    // The sound is stopped while the record is still alive, because stopSoundObject acts only on
    // an alive record.
    if (record->className == "Sound")
        stopSoundObject(index);
    // A tool held by a character or a backpack keeps that holder's id, which toolChanged receives
    // once the removal is done.
    int holder = -1;
    if (record->className == "Tool" &&
        (record->parent.kind == script::Character || record->parent.kind == script::Backpack))
        holder = record->parent.id;
    // Players on the destroyed team are left with no team, -1.
    if (record->className == "Team")
        for (auto& [playerId, player] : players)
            if (player.team == index)
                player.team = -1;
    // The record is marked dead before its children are handled, so a parent loop that leads back
    // here ends at aliveObject's check.
    record->alive = false;

    for (int child : aliveObjectsUnder(*this, {script::Object, index, 0}))
        destroyObject(child);
    // Owned parts are copied out first because destroyPart erases entries from partOwners, which
    // this loop would otherwise be iterating.
    std::vector<int> ownedParts;
    for (const auto& [partIndex, owner] : partOwners)
        if (owner == index)
            ownedParts.push_back(partIndex);
    for (int partIndex : ownedParts)
        destroyPart(partIndex);

    if (holder >= 0 && callbacks.toolChanged)
        callbacks.toolChanged(holder);
    if (callbacks.objectsChanged)
        callbacks.objectsChanged();
}

void ScriptRuntime::destroyPart(int partIndex)
{
    // The part and every part below it by part index; parts that belong to
    // objects are reached through their objects instead.
    std::vector<int> listed {partIndex};
    std::vector<bool> seen(parts->size(), false);
    if (partIndex >= 0 && partIndex < int(parts->size()))
        seen[partIndex] = true;
    // Breadth-first over parent indices, with every part scanned at each step; seen lists each
    // part once, so a part p with children c1 and c2 gives listed = {p, c1, c2}.
    for (size_t next = 0; next < listed.size(); ++next) {
        for (int i = 0; i < int(parts->size()); ++i) {
            if (!seen[i] && (*parts)[i].parent == listed[next]) {
                seen[i] = true;
                listed.push_back(i);
            }
        }
    }

    for (int index : listed) {
        destroyedParts.insert(index);
        partOwners.erase(index);
        for (int child : aliveObjectsUnder(*this, {script::Part, index, 0}))
            destroyObject(child);
        // An index outside the part list still gets its set and owner entries updated above, but
        // is never read as a part.
        if (index < 0 || index >= int(parts->size()))
            continue;
        Part& part = (*parts)[index];
        // An already-destroyed part skips physics and notification, though the objects under it
        // were still destroyed above.
        if (part.destroyed)
            continue;
        part.destroyed = true;
        if (part.body)
            physics->removePart(&part);
        if (callbacks.partChanged)
            callbacks.partChanged(index);
    }
}
