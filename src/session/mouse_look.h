#pragma once

#include <glm/vec2.hpp>

struct GLFWwindow;

// Right-button drag turns the camera (the values are in session_state.h).

void onCursorPos(GLFWwindow* window, double x, double y);
// Ends a drag and gives the cursor back (a new player id, Escape).
void endMouseLook();
// The smoothing step of one frame: eases the camera turn out over a few frames.
void applyMouseLook(float dt);
