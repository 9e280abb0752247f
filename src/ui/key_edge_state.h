#pragma once

#include <imgui.h>
#include <vector>

// The key edges of one interface context (key_edges.h).
struct KeyEdge {
    ImGuiKey key;
    bool pressed;
};

// The edges recorded since the last frame, this frame's, and the keys held
// now; kept in interfaceState.keyEdges.
struct KeyEdgeState {
    std::vector<KeyEdge> pendingEdges;
    std::vector<KeyEdge> currentEdges;
    std::vector<ImGuiKey> keysDown;
};
