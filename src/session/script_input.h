#pragma once

#include <glm/vec2.hpp>

// Where the game input meets the client scripts; nothing reaches them while
// no script runtime exists.

// The frame's key presses and releases of the script key table (the key
// edges, so a tap within one frame counts), as the scripts' keyboard input.
void reportScriptKeys(bool gameProcessed);
// A left click at `point` in unscaled interface units; true when a script
// button took it.
bool clickScriptGui(glm::vec2 point, glm::vec2 screenSize);
// The left button's press, as the scripts' MouseButton1 input.
void reportScriptMouseClick(bool gameProcessed);
