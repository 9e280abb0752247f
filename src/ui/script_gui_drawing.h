#pragma once

#include "script/datatype_values.h"

#include <imgui.h>

struct InstanceRecord;

// The pieces of one script GUI object that drawScriptGui (screens.h) draws.
// Rectangles are in pixels.

// The text of a TextLabel or TextButton, clipped to its rectangle.
void drawGuiText(ImDrawList* drawList, const InstanceRecord& record, ImVec2 min, ImVec2 max, float uiScale);
// The editable field of a TextBox, a window of its own over the rectangle;
// edits and the end of editing go back to the script runtime.
void drawGuiTextBox(int index, const InstanceRecord& record, ImVec2 min, ImVec2 max, float cornerRadius,
                    float uiScale);
// A script colour with an alpha, clamped to [0, 1], under the style's alpha.
ImU32 guiColor(const Color3& colour, float alpha);
