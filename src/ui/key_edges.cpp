/*
 * Turns the window's key callback into per-frame key edges kept in interfaceState.keyEdges. onKey
 * passes each event on to the back end, drops repeats, names the key as printed on the cap and
 * hands it to noteKeyEdge, which tracks the held keys and queues the edge. takeFrameKeyEdges, once
 * per frame, makes the queued edges the current ones that frameKeyEdges and keyPressCount read.
 */
#include "ui/key_edges.h"

#include "ui/interface_state.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cstring>
#include <imgui_impl_glfw.h>

// The GLFW back end's key translation, exported by it without a header.
ImGuiKey ImGui_ImplGlfw_KeyToImGuiKey(int keycode, int scancode);

namespace {

// GLFW names printable keys by their place on a US keyboard; the back end
// turns them back into the key printed on the cap, and the edges must name
// the same key the interface library's key state does.
int keyAsPrinted(int key, int scancode)
{
    // Keypad keys keep their own names rather than becoming the digit or sign they print.
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_EQUAL)
        return key;
    // A key without a name makes GLFW report an error. The callback is lifted so nothing is
    // reported, and the pending error is then cleared.
    GLFWerrorfun previous = glfwSetErrorCallback(nullptr);
    const char* name = glfwGetKeyName(key, scancode);
    glfwSetErrorCallback(previous);
    (void)glfwGetError(nullptr);
    // Only a one-character name is remapped; any other key keeps its code.
    if (name == nullptr || name[0] == '\0' || name[1] != '\0')
        return key;
    char c = name[0];
    static const char punctuation[] = "`-=[]\\,;'./";
    static const int punctuationKeys[] = {GLFW_KEY_GRAVE_ACCENT, GLFW_KEY_MINUS,     GLFW_KEY_EQUAL,
                                          GLFW_KEY_LEFT_BRACKET, GLFW_KEY_RIGHT_BRACKET, GLFW_KEY_BACKSLASH,
                                          GLFW_KEY_COMMA,        GLFW_KEY_SEMICOLON, GLFW_KEY_APOSTROPHE,
                                          GLFW_KEY_PERIOD,       GLFW_KEY_SLASH};
    if (c >= '0' && c <= '9')
        return GLFW_KEY_0 + (c - '0');
    if (c >= 'A' && c <= 'Z')
        return GLFW_KEY_A + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return GLFW_KEY_A + (c - 'a');
    // The character's position in the string picks the key from the parallel table: ';' is at
    // index 7, giving GLFW_KEY_SEMICOLON.
    if (const char* found = std::strchr(punctuation, c))
        return punctuationKeys[found - punctuation];
    return key;
}

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    // The back end sees every event, repeats included, before the edge filter.
    ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
    if (action != GLFW_PRESS && action != GLFW_RELEASE)
        return;
    ImGuiKey named = ImGui_ImplGlfw_KeyToImGuiKey(keyAsPrinted(key, scancode), scancode);
    if (named != ImGuiKey_None)
        noteKeyEdge(named, action == GLFW_PRESS);
}

}

void installKeyEdgeCallback(GLFWwindow* window)
{
    clearKeyEdges();
    glfwSetKeyCallback(window, onKey);
}

void noteKeyEdge(ImGuiKey key, bool pressed)
{
    KeyEdgeState& edges = interfaceState.keyEdges;
    auto held = std::find(edges.keysDown.begin(), edges.keysDown.end(), key);
    if (pressed == (held != edges.keysDown.end()))
        return;
    if (pressed)
        edges.keysDown.push_back(key);
    else
        edges.keysDown.erase(held);
    edges.pendingEdges.push_back({key, pressed});
}

void takeFrameKeyEdges()
{
    KeyEdgeState& edges = interfaceState.keyEdges;
    // The swap hands the pending edges over without copying. The clear then drops last frame's
    // edges, which came back in the swap.
    edges.currentEdges.swap(edges.pendingEdges);
    edges.pendingEdges.clear();
}

const std::vector<KeyEdge>& frameKeyEdges()
{
    return interfaceState.keyEdges.currentEdges;
}

int keyPressCount(ImGuiKey key)
{
    const std::vector<KeyEdge>& edges = interfaceState.keyEdges.currentEdges;
    // Counts presses only: a key tapped twice within one frame gives 2.
    return static_cast<int>(
        std::count_if(edges.begin(), edges.end(), [&](const KeyEdge& edge) { return edge.key == key && edge.pressed; }));
}

void clearKeyEdges()
{
    interfaceState.keyEdges = KeyEdgeState {};
}
