#pragma once

#include <imgui.h>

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
bool sidebarButton(const char* label, bool selected, ImVec4 colour, float u);
// An on/off switch; a click flips *value.
bool toggleSwitch(const char* id, bool* value, float u);

void drawIcon(IconKind kind, ImVec2 centre, ImU32 colour, float u);

// The label colour `colorButton` picks for a fill colour.
ImVec4 labelColourOn(const ImVec4& fill);
