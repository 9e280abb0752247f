#pragma once

// Mouse events sent to a window through the X server, as a real mouse's
// arrive: GLFW reads them while polling events, keeps its own button state
// (glfwGetMouseButton) from them and calls the callbacks installed on the
// window, back end and all. The window may stay hidden and unfocused: tests
// running side by side on one display would take the focus from each other,
// and GLFW lets go of every held button when its window loses the focus.

#include <GLFW/glfw3.h>
// The pointer moved to (x, y) in the window's content area.
void sendPointerMove(GLFWwindow* window, int x, int y);
// A button (GLFW_MOUSE_BUTTON_LEFT, _RIGHT or _MIDDLE) pressed or released
// with the pointer at (x, y).
void sendPointerButton(GLFWwindow* window, int button, bool pressed, int x, int y);
