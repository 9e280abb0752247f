#pragma once

struct GLFWwindow;

// Creates the interface library's context on the window, scales it for the
// screen and starts its GLFW and OpenGL 3 back ends. Returns the UI scale.
float startInterface(GLFWwindow* window);
// Stops the back ends and destroys the context that startInterface made,
// saving its settings first.
void stopInterface();
// Writes the interface library's settings (window places and sizes) to
// "imgui.ini" in the runtime folder; the frames do when the library asks,
// and the client once more as it closes.
void saveInterfaceSettings();
// Begins and ends the interface part of a frame. Beginning one also makes
// the key edges recorded since the last frame this frame's (key_edges.h).
void beginInterfaceFrame();
// Draws what the frame built; false when there was nothing to draw.
bool renderInterfaceFrame();

// The interface's scale, fixed at start-up: larger windows and high-density
// screens get larger text and widgets, within [1.0, 1.85].
float computeUiScale(int width, int height, float contentScaleX, float contentScaleY);
