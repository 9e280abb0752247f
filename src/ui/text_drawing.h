#pragma once

#include <imgui.h>
#include <string>

// Text helpers shared by the screens. Texts are English and translated here.

// Centred in the current window's width and fitted to it; bold texts use
// the bold font at `size` (the size is ignored otherwise).
void centeredText(const std::string& text, bool bold, float size);
// A dialog's large title (bold, `titleSize` pixels at scale 1) over its
// muted, wrapped subtitle.
void drawDialogHeader(const std::string& title, const std::string& subtitle, float titleSize = 28.0f);
// The menu screens' error line, in the danger colour, when it is shown.
void drawErrorLine();
// Text with a soft black drop shadow so it stays readable over the world.
// Uses the current font and size.
void drawShadowedText(ImDrawList* drawList, ImVec2 position, ImU32 colour, const char* begin, const char* end,
                      float wrapWidth);
// The same in `font` at `size` pixels.
void drawShadowedText(ImDrawList* drawList, ImFont* font, float size, ImVec2 position, ImU32 colour,
                      const char* begin, const char* end, float wrapWidth);
// The pixel offset of that shadow at a font size.
float shadowOffset(float fontSize);
// A settings row: the label (and a greyed key hint), then the cursor moved so
// that a control `rightWidth` wide ends at the right edge, centred on the
// row for a control `controlHeight` tall. Returns the control's cursor y.
float settingsRowLabel(const char* label, const char* keyHint, float rightWidth, float controlHeight);
