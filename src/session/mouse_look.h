#pragma once

#include <glm/vec2.hpp>

struct GLFWwindow;

// Right-button drag turns the camera. The cursor callback accumulates raw
// movement; the frame loop smooths it and hands it to the camera.
extern bool mouseLookActive;
extern glm::vec2 lastCursorPos;
extern glm::vec2 rawLookDelta;
extern glm::vec2 smoothedLookDelta;

void onCursorPos(GLFWwindow* window, double x, double y);
// Ends a drag and gives the cursor back (a new player id, Escape).
void endMouseLook();
// The smoothing step of one frame: eases the camera turn out over a few frames.
void applyMouseLook(float dt);
