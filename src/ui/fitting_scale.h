#pragma once

#include <imgui.h>

// A screen or card that needs `room` on the display (in units of the
// interface scale) keeps the interface's scale where the display has that
// room, and is drawn smaller where it has not, down to scale 1: a 2x
// density display in a small window would otherwise put its buttons off the
// window. While this lives the style and fonts are scaled to `value`, which
// the drawing uses in place of the interface scale. One at a time: they do
// not nest.
// The room a centred card leaves around itself, in units, each side.
constexpr float kCardMargin = 16.0f;

class FittingScale {
public:
    FittingScale(ImVec2 room, float uiScale);
    ~FittingScale();
    FittingScale(const FittingScale&) = delete;
    FittingScale& operator=(const FittingScale&) = delete;

    float value = 1.0f;

private:
    ImGuiStyle saved_;
    bool scaled_ = false;
};
