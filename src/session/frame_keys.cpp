/*
 * Goes through this frame's key edges and ignores releases; an Escape press while no mouse-look
 * drag is active does nothing here.
 */
#include "session/frame_keys.h"

#include "session/mouse_look.h"
#include "session/session_state.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"

void handleFrameKeys()
{
    for (const KeyEdge& edge : frameKeyEdges()) {
        if (!edge.pressed)
            continue;
        if (edge.key == ImGuiKey_F3)
            interfaceState.debugOverlayVisible = !interfaceState.debugOverlayVisible;
        if (edge.key == ImGuiKey_Escape && sessionState.mouseLookActive)
            endMouseLook();
    }
}
