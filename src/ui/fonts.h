#pragma once

#include <string>
#include <vector>

struct ImFont;

// The system's DejaVu fonts (Debian's fonts-dejavu-core).
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Where the interface fonts are looked for, in order: the "fonts" folder
// beside the client (an install carries its own), then the system's.
std::vector<std::string> fontFolders();

// Adds the regular font (the default one) and the bold font at 17 pixels,
// each from the first of `folders` (each ending in '/') that holds it, and
// returns the regular font's folder. When no folder holds it, the library's
// built-in font stands in (it has no Vietnamese letters), one warning is
// logged and "" is returned. Call once, before the first frame.
std::string loadFontsFrom(const std::vector<std::string>& folders);
// The same from fontFolders().
void loadFonts();

// Screens draw at other sizes with the library's sized font push,
// ImGui::PushFont(font, size): glyphs are rasterised at the size drawn, a
// null font keeps the current one, and a size of 0 keeps the current size.
