#pragma once

#include <glm/vec2.hpp>

#include <vector>

// Where every script GUI object sits on a screen, worked out for all of them
// at once: the objects are walked once, each parent's list or grid is
// sorted once, so a frame's layout costs about what its objects are, never
// their square. Rectangles are in the units of the screen size given, origin
// top-left, y down.
struct GuiBox {
    bool shown = false; // laid out with a finite rectangle, on a shown ScreenGui
    glm::vec2 min {0.0f, 0.0f};
    glm::vec2 max {0.0f, 0.0f};
    // The object's first UICorner and UIStroke child; -1 for none.
    int corner = -1;
    int stroke = -1;
};

struct GuiLayout {
    std::vector<GuiBox> boxes; // by object index
};
