#pragma once

struct ImFont;

// The bold interface font; null when it could not be loaded, and text meant
// to be bold is then drawn in the current font.
extern ImFont* boldFont;

// Where the interface fonts are looked for.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Adds the regular font (the default one) and the bold font at 17 pixels.
// A missing regular font falls back to the library's built-in font; nothing
// is logged. Call once, before the first frame.
void loadFonts();
void loadFontsFrom(const char* folder);

// Draws with `font` (the current one when null) at `size` unscaled pixels
// until the matching pop. Pushes nest; each pop restores the size that was
// in force before.
void pushSizedFont(ImFont* font, float size);
void popSizedFont();
// The current font size in unscaled pixels (before the UI scale).
float currentFontSize();
