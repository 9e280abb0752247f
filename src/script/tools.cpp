/*
 * Moves tools between holders and fires their Equipped and Unequipped events. moveTool reads the
 * tool's old place, sends any other tool in the target character back to that player's backpack
 * through moveTool itself, and places the tool. Unless the tool stays in the same character, it
 * then fires Unequipped and then Equipped, and finally tells the host which owners' tools changed.
 * toolAction is the per-player entry point: a negative index unequips everything, and a tool index
 * toggles between character and backpack.
 */
#include "script/instance_kinds.h"

#include "script/runtime_core.h"
#include "script/signal_ids.h"

#include <vector>

namespace {

bool isHolder(const script::Ref& ref)
{
    return kindOf(ref.kind).holdsTools;
}

// The tools alive in one place, collected first: moving them fires events
// whose handlers can create or move other objects.
std::vector<int> toolsIn(const RuntimeCore* runtime, int kind, int playerId)
{
    std::vector<int> tools;
    for (int i = 0; i < int(runtime->objects.size()); ++i) {
        const InstanceRecord& record = runtime->objects[i];
        if (record.alive && record.className == "Tool" && record.parent.kind == kind && record.parent.id == playerId)
            tools.push_back(i);
    }
    return tools;
}

void fireToolEvent(RuntimeCore* runtime, int signalId, int toolIndex)
{
    runtime->fire(signalId, toolIndex, [](lua_State*) { return 0; });
}

} // namespace

void moveTool(RuntimeCore* runtime, int toolIndex, const script::Ref& newParent)
{
    const script::Ref oldParent = runtime->objects[toolIndex].parent;
    const bool isTool = runtime->objects[toolIndex].className == "Tool";
    // Read before any move or handler runs; only a Tool under a holder counts as an old owner.
    const int oldOwner = isTool && isHolder(oldParent) ? oldParent.id : -1;
    const int newOwner = isHolder(newParent) ? newParent.id : -1;
    // Only a Character parent counts as equipped, so a move between backpacks fires no event.
    const bool wasEquipped = oldParent.kind == script::Character;
    const bool intoCharacter = newParent.kind == script::Character;
    const bool sameCharacter = wasEquipped && intoCharacter && oldParent.id == newParent.id;

    if (intoCharacter) {
        // A character holds one tool at a time: equipping tool 7 while tool 3 is equipped first
        // moves 3 to the backpack, firing its Unequipped before 7's Equipped.
        for (int other : toolsIn(runtime, script::Character, newParent.id)) {
            const InstanceRecord& record = runtime->objects[other];
            // A handler of an earlier move may already have moved this one.
            if (other != toolIndex && record.alive && record.parent.kind == script::Character &&
                record.parent.id == newParent.id)
                moveTool(runtime, other, {script::Backpack, newParent.id, 0});
        }
    }
    // Called once with the tool still at its old parent and once at its new one.
    runtime->objectListingChanged(toolIndex);
    runtime->placeObject(toolIndex, {newParent.kind, newParent.id, 0});
    runtime->objectListingChanged(toolIndex);

    if (!sameCharacter) {
        if (wasEquipped)
            fireToolEvent(runtime, SignalId::Unequipped, toolIndex);
        if (intoCharacter)
            fireToolEvent(runtime, SignalId::Equipped, toolIndex);
    }
    if (runtime->callbacks.toolChanged) {
        if (oldOwner >= 0)
            runtime->callbacks.toolChanged(oldOwner);
        // A player's own tool moving from backpack to character has the same old and new owner, so
        // the host is told once.
        if (newOwner >= 0 && newOwner != oldOwner)
            runtime->callbacks.toolChanged(newOwner);
    }
}

void RuntimeCore::toolAction(int playerId, int toolIndex)
{
    // An unknown player is ignored.
    if (!players.count(playerId))
        return;
    if (toolIndex < 0) {
        for (int tool : toolsIn(this, script::Character, playerId)) {
            const InstanceRecord& record = objects[tool];
            // Checked again because an earlier move's handlers may have moved or destroyed this
            // tool.
            if (record.alive && record.parent.kind == script::Character && record.parent.id == playerId)
                moveTool(this, tool, {script::Backpack, playerId, 0});
        }
        return;
    }
    const InstanceRecord* record = aliveObject(toolIndex);
    // Only an alive Tool held by this same player is moved; anything else is ignored.
    if (!record || record->className != "Tool" || !isHolder(record->parent) || record->parent.id != playerId)
        return;
    const int destination = record->parent.kind == script::Character ? script::Backpack : script::Character;
    moveTool(this, toolIndex, {destination, playerId, 0});
}
