#include "session/mouse_look.h"

#include "graphics/graphics_state.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <imgui.h>

bool mouseLookActive = false;
glm::vec2 lastCursorPos {640.0f, 360.0f};
glm::vec2 rawLookDelta {0.0f, 0.0f};
glm::vec2 smoothedLookDelta {0.0f, 0.0f};

namespace {

constexpr float kMaxStepPixels = 40.0f;

bool interfaceWantsMouse()
{
    return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
}

void setCursorMode(int mode)
{
    if (GLFWwindow* window = glfwGetCurrentContext())
        glfwSetInputMode(window, GLFW_CURSOR, mode);
}

}

void endMouseLook()
{
    mouseLookActive = false;
    setCursorMode(GLFW_CURSOR_NORMAL);
}

void onCursorPos(GLFWwindow* window, double x, double y)
{
    if (interfaceWantsMouse())
        return;
    if (glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) != GLFW_PRESS) {
        if (mouseLookActive) {
            mouseLookActive = false;
            glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        }
        rawLookDelta = {0.0f, 0.0f};
        smoothedLookDelta = {0.0f, 0.0f};
        return;
    }
    glm::vec2 previous = lastCursorPos;
    if (!mouseLookActive) {
        mouseLookActive = true;
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        previous = {static_cast<float>(x), static_cast<float>(y)};
    }
    lastCursorPos = {static_cast<float>(x), static_cast<float>(y)};
    float dx = std::clamp(lastCursorPos.x - previous.x, -kMaxStepPixels, kMaxStepPixels);
    float dy = std::clamp(previous.y - lastCursorPos.y, -kMaxStepPixels, kMaxStepPixels);
    rawLookDelta += glm::vec2(dx, dy);
}

void applyMouseLook(float dt)
{
    float k = 1.0f - std::exp(-18.0f * std::min(dt, 0.1f));
    smoothedLookDelta += k * (rawLookDelta - smoothedLookDelta);
    rawLookDelta = {0.0f, 0.0f};
    graphicsState.mainCamera.processMouseMovement(smoothedLookDelta.x, smoothedLookDelta.y, true);
}
