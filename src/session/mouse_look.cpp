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

void releasePointer(GLFWwindow* window)
{
    sessionState.mouseLookActive = false;
    if (window)
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
}

// The pause menu, a player card and the loading and disconnected cards need
// a free pointer: a drag captures it and puts it back in the middle of the
// window after every move.
bool pointerNeededElsewhere()
{
    return sessionState.pointerWantedByMenu || sessionState.playerCard.playerId >= 0
        || gameCardShown() != GameCard::None;
}

// The camera stops with the drag: what was still to ease out goes too.
void dropLookMovement()
{
    sessionState.rawLookDelta = {0.0f, 0.0f};
    sessionState.smoothedLookDelta = {0.0f, 0.0f};
}

bool lookButtonHeld(GLFWwindow* window)
{
    return glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
}

}

void endMouseLook()
{
    releasePointer(glfwGetCurrentContext());
}

void endIdleMouseLook(GLFWwindow* window, bool menuOpen)
{
    sessionState.pointerWantedByMenu = menuOpen;
    if (!sessionState.mouseLookActive)
        return;
    if (pointerNeededElsewhere()) {
        releasePointer(window);
        dropLookMovement();
    } else if (!lookButtonHeld(window)) {
        releasePointer(window);
    }
}

void onCursorPos(GLFWwindow* window, double x, double y)
{
    // Checked before the interface's claim on the mouse: once a menu is
    // under the pointer the interface wants every move, and a drag left
    // running then would hold the pointer for good.
    if (!lookButtonHeld(window) || pointerNeededElsewhere()) {
        if (sessionState.mouseLookActive)
            releasePointer(window);
        dropLookMovement();
        return;
    }
    if (interfaceWantsMouse())
        return;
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
