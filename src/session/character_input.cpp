/*
 * Reads this frame's movement keys, jump and zoom from the window; the result stays all off and
 * not allowed while ImGui wants the keyboard or a menu is open.
 */
#include "session/character_input.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace {
constexpr float kWheelZoom = 1.5f;
constexpr float kArrowZoomPerSecond = 15.0f;

bool down(GLFWwindow* window, int key) { return glfwGetKey(window, key) == GLFW_PRESS; }
}

CharacterInput readCharacterInput(GLFWwindow* window, float dt, bool menuOpen)
{
    CharacterInput input;
    const ImGuiIO* io = ImGui::GetCurrentContext() ? &ImGui::GetIO() : nullptr;
    if (io && io->WantCaptureKeyboard)
        return input;
    if (menuOpen)
        return input;
    input.allowed = true;
    input.forward = down(window, GLFW_KEY_W);
    input.back = down(window, GLFW_KEY_S);
    input.left = down(window, GLFW_KEY_A);
    input.right = down(window, GLFW_KEY_D);
    input.jump = down(window, GLFW_KEY_SPACE);
    // The wheel is ignored with no ImGui context or while ImGui wants the mouse; one notch gives
    // 1.5.
    input.zoom = (!io || io->WantCaptureMouse) ? 0.0f : io->MouseWheel * kWheelZoom;
    // Holding Up for 0.1 s adds 0.1 × 15 = 1.5.
    if (down(window, GLFW_KEY_UP))
        input.zoom += dt * kArrowZoomPerSecond;
    if (down(window, GLFW_KEY_DOWN))
        input.zoom -= dt * kArrowZoomPerSecond;
    return input;
}
