#pragma once

#include "session/character_input.h"

// The steps of a game frame that don't draw, in their fixed order: receive,
// the join's time limit, send the local state, character input, character
// updates, held tools, sound listener, scripts and physics. Steps that need
// the connection are skipped while it is down.
void runGameFrameSteps(float dt, const CharacterInput& input);
