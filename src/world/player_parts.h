#pragma once

#include <deque>

class Character;
class PhysicsWorld;
struct Part;

// The part side of a player leaving: the character's "Player" folder and its
// direct children leave the world (destroyed, no body) but keep their
// indices. A folder index that names no "Player" folder logs a warning.
void retirePlayerFolder(std::deque<Part>& parts, PhysicsWorld& physics, int folderIndex, int playerId);

// The same for a leaving player's character, in the world it lives in.
void retireCharacterParts(const Character& character, int playerId);
