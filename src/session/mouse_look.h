#pragma once

#include <glm/vec2.hpp>

struct GLFWwindow;

// Right-button drag turns the camera (the values are in session_state.h).

void onCursorPos(GLFWwindow* window, double x, double y);
// Ends a drag and gives the cursor back (a new player id, Escape).
void endMouseLook();
// Once a frame, told whether the pause menu is open: ends a drag whose
// button is up, or that the pause menu, a player card or a game card (a kick,
// a new world on its way) came up over, even when the pointer has not moved
// since.
void endIdleMouseLook(GLFWwindow* window, bool menuOpen);
// The smoothing step of one frame: eases the camera turn out over a few frames.
void applyMouseLook(float dt);
