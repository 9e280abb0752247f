#include "ui/fitting_scale.h"

#include <algorithm>

FittingScale::FittingScale(ImVec2 room, float uiScale)
{
    ImVec2 display = ImGui::GetIO().DisplaySize;
    float fit = std::min(display.x / room.x, display.y / room.y);
    value = std::max(1.0f, std::min(uiScale, fit));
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
