#pragma once

#include <imgui.h>

// A screen or card that needs `room` on the display (in units of the
// interface scale) keeps the interface's scale where the display has that
// room, and is drawn smaller where it has not, down to scale 1: a 2x
// density display in a small window would otherwise put its buttons off the
// window. A screen with a compact look (tighter spacing, shorter buttons,
// one-line texts) takes it where even scale 1 lacks the room, at the scale
// that fits the compact look's room, down to kSmallestFittingScale: so every
// screen is whole in a window as small as 320 x 240. While this lives the
// style and fonts are scaled to `value`, which the drawing uses in place of
// the interface scale. One at a time: they do not nest.
// The room a centred card leaves around itself, in units, each side; a
// compact one leaves less.
constexpr float kCardMargin = 16.0f;
constexpr float kCompactCardMargin = 6.0f;
// About 13-pixel text: still read with ease.
constexpr float kSmallestFittingScale = 0.75f;

// The scale a FittingScale for `room` draws at on `display`.
float fittingScaleFor(ImVec2 room, ImVec2 display, float uiScale);

class FittingScale {
public:
    FittingScale(ImVec2 room, float uiScale);
    FittingScale(ImVec2 room, ImVec2 compactRoom, float uiScale);
    ~FittingScale();
    FittingScale(const FittingScale&) = delete;
    FittingScale& operator=(const FittingScale&) = delete;

    float value = 1.0f;
    bool compact = false;

private:
    void scaleTo(float fitting, float uiScale);

    ImGuiStyle saved_;
    bool scaled_ = false;
};
