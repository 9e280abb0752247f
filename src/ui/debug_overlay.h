#pragma once

struct ImGuiIO;

// The F3 window: frame rate, the local scripts' output and, in a game, the
// camera, the local character, the connection and the other characters.
// Draws nothing while debugOverlayVisible is off; its close button clears it.
void drawDebugOverlay(const ImGuiIO& io);
// Keeps the display size the overlay's place was chosen on in the interface
// library's settings, beside the place; call after creating the context and
// before loading the settings.
void addDebugOverlaySettings();
