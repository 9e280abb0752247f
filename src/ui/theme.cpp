/*
 * Sets the interface library's shared ImGuiStyle to the client's look. applyTheme first overwrites
 * the padding, rounding, border sizes, spacing and grab sizes, then copies every slot and colour
 * pair from a fixed table into the style's colour array. The table is built from the palette once,
 * when the program starts. Colour slots the table does not name keep whatever value the style
 * already held. These pixel sizes are the values at scale 1, because scaling is applied
 * afterwards.
 */
#include "ui/theme.h"

namespace {

// One table entry: the style colour slot to overwrite and the colour to put there.
struct StyleColour {
    ImGuiCol slot;
    ImVec4 value;
};

// Fully transparent, so child windows and scrollbar tracks show whatever lies behind them.
const ImVec4 clear {0.0f, 0.0f, 0.0f, 0.0f};

// Each normal, hovered and active set raises a white overlay's alpha step by step (frames 0.08,
// 0.12, 0.16), so every state looks a little brighter than the one before.
const StyleColour kStyleColours[] = {
    {ImGuiCol_Text, palette::white},
    {ImGuiCol_TextDisabled, palette::muted},
    {ImGuiCol_WindowBg, palette::window},
    {ImGuiCol_PopupBg, palette::window},
    {ImGuiCol_TitleBg, palette::window},
    {ImGuiCol_TitleBgActive, palette::window},
    {ImGuiCol_ChildBg, clear},
    {ImGuiCol_ScrollbarBg, clear},
    {ImGuiCol_Border, palette::border},
    {ImGuiCol_Separator, palette::border},
    {ImGuiCol_FrameBg, withAlpha(palette::white, 0.08f)},
    {ImGuiCol_FrameBgHovered, withAlpha(palette::white, 0.12f)},
    {ImGuiCol_FrameBgActive, withAlpha(palette::white, 0.16f)},
    {ImGuiCol_ScrollbarGrab, withAlpha(palette::white, 0.22f)},
    {ImGuiCol_ScrollbarGrabHovered, withAlpha(palette::white, 0.32f)},
    {ImGuiCol_ScrollbarGrabActive, withAlpha(palette::white, 0.42f)},
    {ImGuiCol_CheckMark, palette::accent},
    {ImGuiCol_SliderGrab, palette::accent},
    {ImGuiCol_PlotHistogram, palette::accent},
    {ImGuiCol_SliderGrabActive, {0.45f, 0.95f, 0.80f, 1.0f}},
    {ImGuiCol_Button, withAlpha(palette::white, 0.08f)},
    {ImGuiCol_ButtonHovered, withAlpha(palette::white, 0.14f)},
    {ImGuiCol_ButtonActive, withAlpha(palette::white, 0.20f)},
    {ImGuiCol_Header, withAlpha(palette::white, 0.08f)},
    {ImGuiCol_HeaderHovered, withAlpha(palette::white, 0.12f)},
    {ImGuiCol_HeaderActive, withAlpha(palette::white, 0.16f)},
    {ImGuiCol_TextSelectedBg, withAlpha(palette::accent, 0.35f)},
};

}

void applyTheme()
{
    // Writes go straight into the live context's style, so an interface context must exist before
    // this runs.
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = {16.0f, 16.0f};
    style.WindowRounding = 14.0f;
    // Window, popup, child and frame borders are all set to zero, so only the fills and rounding
    // outline each shape.
    style.WindowBorderSize = 0.0f;
    style.ChildRounding = 12.0f;
    style.ChildBorderSize = 0.0f;
    style.PopupRounding = 10.0f;
    style.PopupBorderSize = 0.0f;
    style.FramePadding = {12.0f, 8.0f};
    style.FrameRounding = 10.0f;
    style.FrameBorderSize = 0.0f;
    style.ItemSpacing = {10.0f, 10.0f};
    style.ScrollbarSize = 6.0f;
    style.ScrollbarRounding = 8.0f;
    style.GrabMinSize = 16.0f;
    style.GrabRounding = 10.0f;
    // Only the slots listed in kStyleColours change here.
    for (const StyleColour& colour : kStyleColours)
        style.Colors[colour.slot] = colour.value;
}
