/*
 * Chooses the scale a screen is drawn at from the room it needs and the display size. While a
 * FittingScale lives, it scales the shared ImGui style and font to that scale, and its destructor
 * restores both. The compact constructor turns to the compact room only when the usual room's fit
 * is below both 1 and the interface scale.
 */
#include "ui/fitting_scale.h"

#include <algorithm>

namespace {

// The largest scale at which `room` fits the display.
float fitOf(ImVec2 room, ImVec2 display)
{
    return std::min(display.x / room.x, display.y / room.y);
}

float fitOf(ImVec2 room)
{
    return fitOf(room, ImGui::GetIO().DisplaySize);
}

}

float fittingScaleFor(ImVec2 room, ImVec2 display, float uiScale)
{
    return std::max(1.0f, std::min(uiScale, fitOf(room, display)));
}

FittingScale::FittingScale(ImVec2 room, float uiScale)
{
    scaleTo(fittingScaleFor(room, ImGui::GetIO().DisplaySize, uiScale), uiScale);
}

FittingScale::FittingScale(ImVec2 room, ImVec2 compactRoom, float uiScale)
{
    float fit = fitOf(room);
    if (fit >= 1.0f || fit >= uiScale) {
        scaleTo(std::min(uiScale, fit), uiScale);
        return;
    }
    compact = true;
    scaleTo(std::max(kSmallestFittingScale, std::min(uiScale, fitOf(compactRoom))), uiScale);
}

void FittingScale::scaleTo(float fitting, float uiScale)
{
    value = fitting;
    // At or above the interface scale nothing is saved or pushed, so the destructor has nothing to
    // undo.
    if (value >= uiScale) {
        value = uiScale;
        return;
    }
    saved_ = ImGui::GetStyle();
    scaled_ = true;
    // Keeps the outer size to come back to.
    ImGui::PushFont(nullptr, 0.0f);
    ImGuiStyle& style = ImGui::GetStyle();
    style.ScaleAllSizes(value / uiScale);
    style.FontScaleMain *= value / uiScale;
}

FittingScale::~FittingScale()
{
    if (!scaled_)
        return;
    ImGui::GetStyle() = saved_;
    ImGui::PopFont();
}
