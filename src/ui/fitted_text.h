#pragma once

#include "ui/placed_text.h"

#include <imgui.h>
#include <string>
#include <vector>

// The one rule for text that has to fit its widget or its line, in every
// language and at every interface scale: a text a little too wide is drawn
// smaller, down to kSmallestTextScale of its size; one still too wide at
// that size is cut after a whole character and ends with an ellipsis. A
// line break ends what one line shows: the text is cut there. Fitting
// measures the text once, glyph by glyph, and no further than a line can
// show, so a long text costs no more than a short one.

constexpr float kSmallestTextScale = 0.7f;

struct FittedText {
    std::string text; // the whole text, or its start and the ellipsis
    float size = 0.0f; // the font size to draw it at, in pixels
    ImVec2 extent;     // its size drawn so
    bool cut = false;
};

FittedText fitText(ImFont* font, float size, const std::string& text, float maxWidth);

// Draws a widget's label with the current font and size on the window's
// draw list, fitted to the box less `margin` on the left and right, centred
// in the box; or from its left margin, with a quarter of it on the right. A
// label that had to be cut shows in full as the widget's tooltip, so call it
// right after the widget's item.
void drawFittedLabel(const std::string& text, ImVec2 boxMin, ImVec2 boxMax, float margin, bool centred,
                     ImU32 colour);
// Text on a line of its own at the cursor, in the current font, fitted to
// the available width, from its left or centred in it.
void fittedTextLine(const std::string& text, bool centred = false);
// The whole of a text that had to be cut, wrapped (at most a few lines of
// it), as the tooltip of the last item; in a window too small to hold it
// beside the mouse, as much of its start as fits, and the ellipsis.
void wholeTextTooltip(const std::string& text);

// Where the labels and lines drawn so far in this interface frame went, and
// the room each had: kept so that every screen's layout can be checked
// against its widgets.
const std::vector<PlacedText>& placedTexts();
// Records a text drawn by other means, `extent` in size at `min`, given the
// room between roomMin and roomMax.
void notePlacedText(const std::string& text, ImVec2 min, ImVec2 extent, ImVec2 roomMin, ImVec2 roomMax);
