#pragma once

// Keys sent to a window the way GLFW delivers them while polling events:
// through the key callback installed on it, back end and all.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

inline void sendWindowKey(GLFWwindow* window, int glfwKey, int action)
{
    GLFWkeyfun installed = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, installed);
    ASSERT_NE(installed, nullptr);
    installed(window, glfwKey, glfwGetKeyScancode(glfwKey), action, 0);
}

// Pressed and released before the next frame.
inline void tapWindowKey(GLFWwindow* window, int glfwKey)
{
    sendWindowKey(window, glfwKey, GLFW_PRESS);
    sendWindowKey(window, glfwKey, GLFW_RELEASE);
}
