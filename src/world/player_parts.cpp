/*
 * Retires a leaving player's parts. The "Player" folder at the given index and its direct children
 * lose their bodies and are marked destroyed, invisible, anchored and non-colliding. They stay in
 * the deque, so every other index and address holds. retireCharacterParts reaches the folder
 * through the character's own parts, physics world and folder index.
 */
#include "world/player_parts.h"

#include "platform/log_lines.h"
#include "world/character.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <vector>

void retirePlayerFolder(std::deque<Part>& parts, PhysicsWorld& physics, int folderIndex, int playerId)
{
    if (folderIndex < 0 || folderIndex >= int(parts.size()))
        return;
    const Part& folder = parts[folderIndex];
    if (folder.name != "Player" || !folder.isFolder) {
        logErrorLine("WARNING: getFolderIndex returned invalid folder for player ", playerId);
        return;
    }

    // Only direct children are gathered, so deeper descendants keep their bodies.
    std::vector<int> retiring {folderIndex};
    for (int i = 0; i < int(parts.size()); ++i) {
        if (parts[i].parent == folderIndex && !parts[i].destroyed)
            retiring.push_back(i);
    }
    for (int index : retiring) {
        Part& part = parts[index];
        // The folder is listed without checking its flag, so an already retired folder is skipped
        // here.
        if (part.destroyed)
            continue;
        physics.removePart(&part);
        part.destroyed = true;
        part.transparency = 1.0f;
        part.anchored = true;
        part.canCollide = false;
    }
}

void retireCharacterParts(const Character& character, int playerId)
{
    if (character.parts && character.physics)
        retirePlayerFolder(*character.parts, *character.physics, character.getFolderIndex(), playerId);
}
