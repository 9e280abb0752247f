#pragma once

// One place that decides how the GL and windowing headers meet: epoxy supplies
// every GL declaration, so GLFW must not pull in the system's own GL header.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
