#pragma once

#include <imgui.h>

// Containers and full-screen layers shared by the screens. Sizes are
// unscaled and multiplied by `u` (the UI scale) inside. Each begin function
// returns what the library's begin call returned; the caller ends the
// window or child in every case.

// A bordered child card of `size` centred on the display (shifted down by
// yOffset), padded by `padding` (kCenteredCardPadding unless a compact card
// asks for less) times u.
constexpr ImVec2 kCenteredCardPadding {24.0f, 22.0f};
bool beginCenteredCard(const char* id, ImVec2 size, float yOffset, float u, ImVec2 padding = kCenteredCardPadding);
// A window over the whole display without background or decoration. The
// style alpha stays pushed for everything drawn inside: the caller pops one
// style value after ending the window.
bool beginFullscreenWindow(const char* id, bool acceptMouse, float alpha);
// A window centred on the display, `width` wide (at most the display width
// less a `margin` each side), as tall as its contents, padded by `padding`.
bool beginCenteredDialog(const char* id, float width, float u, ImVec2 padding = {28.0f, 28.0f},
                         float margin = 16.0f);

// Darkens the whole display behind what the current window draws next.
void dimBackground(float alpha);
// The menu screens' backdrop: a dark vertical gradient with a soft accent
// glow near the top right, behind every window.
void drawBackdrop();
// The translucent card used by HUD pieces, faded by `alpha`.
void drawCardBackground(ImDrawList* drawList, ImVec2 min, ImVec2 max, float rounding, float alpha);
