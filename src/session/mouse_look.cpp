#include "session/mouse_look.h"

#include "graphics/graphics_state.h"
#include "session/session_state.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <imgui.h>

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
    sessionState.mouseLookActive = false;
    setCursorMode(GLFW_CURSOR_NORMAL);
}

void onCursorPos(GLFWwindow* window, double x, double y)
{
    if (interfaceWantsMouse())
        return;
    if (glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) != GLFW_PRESS) {
        if (sessionState.mouseLookActive) {
            sessionState.mouseLookActive = false;
            glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        }
        sessionState.rawLookDelta = {0.0f, 0.0f};
        sessionState.smoothedLookDelta = {0.0f, 0.0f};
        return;
    }
    glm::vec2 previous = sessionState.lastCursorPos;
    if (!sessionState.mouseLookActive) {
        sessionState.mouseLookActive = true;
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        previous = {static_cast<float>(x), static_cast<float>(y)};
    }
    sessionState.lastCursorPos = {static_cast<float>(x), static_cast<float>(y)};
    float dx = std::clamp(sessionState.lastCursorPos.x - previous.x, -kMaxStepPixels, kMaxStepPixels);
    float dy = std::clamp(previous.y - sessionState.lastCursorPos.y, -kMaxStepPixels, kMaxStepPixels);
    sessionState.rawLookDelta += glm::vec2(dx, dy);
}

void applyMouseLook(float dt)
{
    float k = 1.0f - std::exp(-18.0f * std::min(dt, 0.1f));
    sessionState.smoothedLookDelta += k * (sessionState.rawLookDelta - sessionState.smoothedLookDelta);
    sessionState.rawLookDelta = {0.0f, 0.0f};
    graphicsState.mainCamera.processMouseMovement(sessionState.smoothedLookDelta.x, sessionState.smoothedLookDelta.y,
                                                  true);
}
