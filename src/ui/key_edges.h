#pragma once

#include "ui/key_edge_state.h"

#include <imgui.h>
#include <vector>

struct GLFWwindow;

// Key presses and releases as the window reported them. The interface
// library spreads a press and release that came between two frames over two
// frames; the client's own key checks (F3, the hotbar digits, the scripts'
// keyboard input, the Escape that ends mouse look) read these edges instead,
// so a tap within one frame still counts exactly once.

// Installs the key callback that records the edges; it hands every event to
// the interface back end's own callback first. Called after the back end has
// installed its callbacks.
void installKeyEdgeCallback(GLFWwindow* window);
// Records one edge. A press of a key already down and a release of a key not
// down (a repeat, a key held since before the window opened) are dropped.
void noteKeyEdge(ImGuiKey key, bool pressed);
// Once per frame, before anything reads them: the edges recorded since the
// last call become this frame's.
void takeFrameKeyEdges();
// This frame's edges, in the order they happened.
const std::vector<KeyEdge>& frameKeyEdges();
// How often the key went down this frame.
int keyPressCount(ImGuiKey key);
// Forgets every edge and every key held (a new interface context).
void clearKeyEdges();
