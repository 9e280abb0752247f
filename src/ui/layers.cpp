/*
 * Builds the screens' containers and backgrounds from library windows, children and draw lists.
 * The begin functions push the style they need, begin, then pop it at once, because the library
 * reads those values when the window or child begins; beginFullscreenWindow leaves its alpha
 * pushed. drawBackdrop paints on the background list under every window, while dimBackground
 * paints into the current window.
 */
#include "ui/layers.h"

#include "ui/theme.h"

#include <algorithm>

namespace {

// Flags shared by the full-screen and dialog windows: no decoration, no moving or resizing,
// nothing saved, and no keyboard or gamepad navigation into them.
constexpr ImGuiWindowFlags kBareWindow = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

constexpr ImU32 kBackdropTop = 0xff2c2012;
constexpr ImU32 kBackdropBottom = 0xff100a08;
constexpr ImU32 kGlow = 0x05addb38;
constexpr int kGlowRings = 6;

}

bool beginCenteredCard(const char* id, ImVec2 size, float yOffset, float u, ImVec2 padding)
{
    ImVec2 display = ImGui::GetIO().DisplaySize;
    // Places the card by the cursor, in pixels. A 400 by 300 card on a 1280 by 720 display with
    // yOffset 20 starts at (440, 230). Only the rounding and padding are scaled by u.
    ImGui::SetCursorScreenPos({(display.x - size.x) / 2.0f, (display.y - size.y) / 2.0f + yOffset});
    ImGui::PushStyleColor(ImGuiCol_ChildBg, palette::window);
    ImGui::PushStyleColor(ImGuiCol_Border, palette::border);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 18.0f * u);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {padding.x * u, padding.y * u});
    bool open = ImGui::BeginChild(id, size, ImGuiChildFlags_Borders | ImGuiChildFlags_AlwaysUseWindowPadding,
                                  ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    return open;
}

bool beginFullscreenWindow(const char* id, bool acceptMouse, float alpha)
{
    ImGui::SetNextWindowPos({0.0f, 0.0f}, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
    ImGuiWindowFlags flags = kBareWindow | ImGuiWindowFlags_NoBackground;
    // Without mouse input, clicks reach whatever lies beneath.
    if (!acceptMouse)
        flags |= ImGuiWindowFlags_NoMouseInputs;
    bool open = ImGui::Begin(id, nullptr, flags);
    // Pops only the padding, the last value pushed; the alpha stays on the stack for the contents.
    ImGui::PopStyleVar(1);
    return open;
}

bool beginCenteredDialog(const char* id, float width, float u, ImVec2 padding, float margin)
{
    ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos({display.x * 0.5f, display.y * 0.5f}, ImGuiCond_Always, {0.5f, 0.5f});
    // Width 420 at u 2 on an 800-wide display with margin 16 gives min(840, 736) = 736.
    float fixedWidth = std::min(width * u, display.x - 2.0f * margin * u);
    // Equal minimum and maximum fix the width. AlwaysAutoResize sizes the height to the contents,
    // capped at the display height.
    ImGui::SetNextWindowSizeConstraints({fixedWidth, 0.0f}, {fixedWidth, display.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {padding.x * u, padding.y * u});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18.0f * u);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    bool open = ImGui::Begin(id, nullptr,
                             kBareWindow | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar(3);
    return open;
}

void dimBackground(float alpha)
{
    // Drawn in the current window's list, so it lies above what that window drew already and below
    // what follows.
    ImGui::GetWindowDrawList()->AddRectFilled({0.0f, 0.0f}, ImGui::GetIO().DisplaySize,
                                              ImGui::GetColorU32(ImVec4(0.02f, 0.03f, 0.05f, alpha)));
}

void drawBackdrop()
{
    ImVec2 display = ImGui::GetIO().DisplaySize;
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    // The library takes the corners as top-left, top-right, bottom-right, bottom-left, so the
    // gradient runs from top to bottom.
    drawList->AddRectFilledMultiColor({0.0f, 0.0f}, display, kBackdropTop, kBackdropTop, kBackdropBottom,
                                      kBackdropBottom);
    ImVec2 glowCentre {0.85f * display.x, 0.10f * display.y};
    // On a 720-high display the step is 64.8, so the largest disc has radius 388.8.
    float ringStep = 0.09f * display.y;
    // Six translucent discs stacked from the largest down add up to a glow
    // that is brightest in the middle.
    for (int ring = kGlowRings; ring >= 1; --ring)
        drawList->AddCircleFilled(glowCentre, ringStep * static_cast<float>(ring), kGlow, 64);
}

void drawCardBackground(ImDrawList* drawList, ImVec2 min, ImVec2 max, float rounding, float alpha)
{
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(withAlpha(palette::card, 0.78f * alpha)), rounding);
    drawList->AddRect(min, max, ImGui::GetColorU32(withAlpha(palette::white, 0.07f * alpha)), rounding, 1.0f);
}
