#pragma once

struct ImGuiIO;

// The F3 window: frame rate, the local scripts' output and, in a game, the
// camera, the local character, the connection and the other characters.
// Draws nothing while debugOverlayVisible is off; its close button clears it.
void drawDebugOverlay(const ImGuiIO& io);
