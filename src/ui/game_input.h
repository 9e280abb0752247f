#pragma once

// The frame's game input outside character movement, run by the HUD once per
// frame while the game view shows: key events for the client scripts, and a
// left click resolved in order against the scripts' GUI, the name tags and
// the world (PART_CLICK for the part, TOOL_ACTIVATE for the equipped tool).
void handleGameInput(float uiScale);

// The world part under the mouse pointer, seen through the main camera; -1
// for none and for characters' bodies, which are never picked.
int pickPartUnderMouse();
