#pragma once

#include <imgui.h>

// The interface's own widgets: the animation every fade and highlight uses
// and the custom-drawn buttons.

// Moves `value` towards `target` at `rate` per second over `dt` seconds:
// value + (target - value) * (1 - e^(-rate * dt)). Frame-rate independent,
// so every fade and highlight feels the same at any refresh rate.
float followTarget(float value, float target, float rate, float dt);

// A 0..1 value owned by the last submitted item (plus `slot`, so an item can
// own several) that follows `active` at `speed` per second. A new item starts
// at its target, so it shows its state at once without animating. Call right
// after the item.
float animatedValue(bool active, float speed, int slot);

// Custom-drawn buttons; each returns true on the frame it is clicked. Labels
// are English and shown through translateLabel. `u` is the UI scale.

enum class IconKind : int {
    Menu = 0,
    Chat = 1,
    Players = 2,
};

// A filled button; the label is dark on light colours and white otherwise.
bool colorButton(const char* label, ImVec2 size, ImVec4 colour);
// A 40u round button with a drawn icon that turns accent (with a dot below)
// while `active`.
bool iconButton(const char* id, IconKind kind, bool active, float u);
// A full-width sidebar entry with an accent bar while selected.
bool sidebarButton(const char* label, bool selected, ImVec4 colour, float u, float height = 40.0f);
// An on/off switch; a click flips *value.
bool toggleSwitch(const char* id, bool* value, float u);

void drawIcon(IconKind kind, ImVec2 centre, ImU32 colour, float u);

// The label colour `colorButton` picks for a fill colour.
ImVec4 labelColourOn(const ImVec4& fill);
