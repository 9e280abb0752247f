#pragma once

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

// Rebuilt every frame by the name tags.
extern std::vector<NameTagRect> nameTagRects;
