#pragma once

#include <glm/vec2.hpp>

// Where the game input meets the client scripts. The script runtime does not
// take input events or GUI clicks yet: these report nothing and claim no
// click until it does, and are the one place to join its key table,
// inputEvent and guiClick to the game input.

// The frame's key presses and releases, as the scripts' keyboard input.
void reportScriptKeys(bool gameProcessed);
// A left click at `point` in unscaled interface units; true when a script
// button took it.
bool clickScriptGui(glm::vec2 point, glm::vec2 screenSize);
// The left button's press, as the scripts' MouseButton1 input.
void reportScriptMouseClick(bool gameProcessed);
