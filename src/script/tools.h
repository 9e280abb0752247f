#pragma once

#include "script/script_ref.h"

class RuntimeCore;

// Moves a Tool to a new parent (kind Instance: none). A tool moving into a
// character Model is equipped: whatever that character held goes back to its
// Backpack first, since a character holds one tool at a time. Fires
// Unequipped and Equipped as the tool leaves and enters a character, and
// tells the toolChanged slot about the old and the new holder.
void moveTool(RuntimeCore* runtime, int toolIndex, const script::Ref& newParent);
