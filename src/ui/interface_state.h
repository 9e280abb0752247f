#pragma once

#include "ui/key_edge_state.h"
#include "ui/placed_text.h"

#include <imgui.h>
#include <vector>

// Where a player's name tag was drawn this frame, in screen pixels; a click
// inside (edges included) opens that player's card.
struct NameTagRect {
    int playerId = -1;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The interface's process-wide values, main thread only; the frame loop reads
// the switches too.
struct InterfaceState {
    bool pauseMenuOpen = false;
    bool leaveConfirmOpen = false;
    bool debugOverlayVisible = false;
    // The display size the debug overlay's place was chosen on (zero when
    // not known); kept with the place in the settings file.
    ImVec2 debugOverlayDisplay {0.0f, 0.0f};
    // The HUD's chat window and player list are shown (Enter, Tab, the dock).
    bool chatVisible = true;
    bool playerListVisible = true;
    // Asks the chat input to take the keyboard focus on its next draw.
    bool focusChatInput = false;

    // The pause menu's page: 0 Players, 1 Settings, 2 Controls; kept while closed.
    int pauseMenuPage = 0;
    float pauseMenuAnim = 0.0f;
    // The settings slider; copied into the camera whenever it changes.
    float cameraSensitivity = 0.1f;

    // The health bar's smoothed state: the fill, the white damage trail that
    // lags behind it, and the fade of the whole bar.
    float healthDisplay = 1.0f;
    float healthTrail = 1.0f;
    float healthBarVisibility = 0.0f;

    // The chat card's visibility (0..1): it fades 6 seconds after the last
    // activity, leaving only the text.
    float chatAlpha = 1.0f;
    // Interface time of the last chat activity (a new line, typing, the
    // mouse over the window), and the log's line count then.
    double lastChatActivity = 0.0;
    size_t chatLinesAddedSeen = 0;
    // The input line was being edited at the end of the previous frame.
    bool chatInputActive = false;
    // The key that opened the chat, until it is released.
    ImGuiKey chatOpeningKey = ImGuiKey_None;
    // The chat list as drawn last frame: its scroll, whether it was following
    // new lines, the top of each line from the first one's, and the log's
    // dropped-line count then. Lines that leave the full log move the view
    // up by their height, so a reader scrolled up stays on the same lines.
    float chatScrollY = 0.0f;
    bool chatFollowing = true;
    std::vector<float> chatLineTops;
    size_t chatLinesDroppedSeen = 0;

    // The key edges of the window (key_edges.h); they belong to one
    // interface context.
    KeyEdgeState keyEdges;

    // The texts fitText placed in frame placedFrame, for checks of the layout.
    std::vector<PlacedText> placedTexts;
    int placedFrame = -1;

    // Rebuilt every frame by the name tags, in the order drawn: far to near,
    // so the last one holding a point is the one on top.
    std::vector<NameTagRect> nameTagRects;

    // The bold interface font; null when it could not be loaded, and text
    // meant to be bold is then drawn in the current font. It belongs to Dear
    // ImGui's font atlas.
    ImFont* boldFont = nullptr;
};

extern InterfaceState interfaceState;

// Every value back at its start, except the bold font, which lives as long
// as Dear ImGui's context rather than the screens.
void resetInterfaceState();
