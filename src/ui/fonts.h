#pragma once

struct ImFont;

// Where the interface fonts are looked for.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Adds the regular font (the default one) and the bold font at 17 pixels.
// A missing regular font falls back to the library's built-in font; nothing
// is logged. Call once, before the first frame.
void loadFonts();
void loadFontsFrom(const char* folder);

// Screens draw at other sizes with the library's sized font push,
// ImGui::PushFont(font, size): glyphs are rasterised at the size drawn, a
// null font keeps the current one, and a size of 0 keeps the current size.
