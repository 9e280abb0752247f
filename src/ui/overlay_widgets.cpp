/*
 * Drawing helpers for overlay windows: font sizing, eased per-item animation values, name colours,
 * full-screen and card containers, and buttons and switches drawn by hand. Each button and the
 * switch is an invisible button the library tracks for input, then painted directly, with
 * animatedValue easing hover and selection. Because animatedValue keys its state off the last
 * item, it must follow the item it animates. Labels go through translateLabel, so "##" identifiers
 * stay hidden. boldFont starts null, and while it is null every user falls back to the current
 * font.
 */
#include "ui/overlay_widgets.h"

#include "ui/localisation.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace overlay {

ImFont* boldFont = nullptr;

ImFont* boldOrCurrentFont()
{
    return boldFont ? boldFont : ImGui::GetFont();
}

// Draws the given font, or the current one when null, at `size` pixels by scaling the window font:
// a 16-pixel font asked for 24 gets scale 1.5. The destructor sets the scale to 1 and pops the
// font, so the object must end inside the same window.
FontAtSize::FontAtSize(ImFont* font, float size)
{
    ImFont* chosen = font ? font : ImGui::GetFont();
    ImGui::PushFont(chosen);
    ImGui::SetWindowFontScale(size / chosen->FontSize);
}

FontAtSize::~FontAtSize()
{
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

// Eases a stored value toward 1 while active and toward 0 otherwise. The value is kept under the
// last item's ID plus slot, so one item can hold several values. A stored -1 marks the first call,
// which jumps straight to the target. The step does not depend on frame rate: at speed 16 and 1/60
// s it closes about 23% of the gap.
float animatedValue(bool active, float speed, int slot)
{
    ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGuiID key = ImGui::GetItemID() + static_cast<ImGuiID>(slot);
    float target = active ? 1.0f : 0.0f;
    float* value = storage->GetFloatRef(key, -1.0f);
    if (*value < 0.0f)
        *value = target;
    *value += (target - *value) * (1.0f - std::exp(-speed * ImGui::GetIO().DeltaTime));
    return *value;
}

ImVec4 colorFromNameVec(const std::string& name)
{
    // Uses the same 64-bit FNV-1a hash, hue, saturation and value as colorFromName in
    // name_colour.cpp, returned as floats with alpha 1.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    float hue = static_cast<float>(hash % 360) / 360.0f;
    ImVec4 color {0.0f, 0.0f, 0.0f, 1.0f};
    ImGui::ColorConvertHSVtoRGB(hue, 0.48f, 1.0f, color.x, color.y, color.z);
    return color;
}

ImU32 colorFromName(const std::string& name)
{
    // Packed without the style alpha: a fading window must not tint names.
    ImVec4 color = colorFromNameVec(name);
    auto channel = [](float value) { return static_cast<ImU32>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(channel(color.x), channel(color.y), channel(color.z), 255);
}

bool beginFullscreenWindow(const char* id, bool acceptMouse, float alpha)
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(io.DisplaySize, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, alpha);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
        | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground
        | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
    if (!acceptMouse)
        flags |= ImGuiWindowFlags_NoMouseInputs;
    bool open = ImGui::Begin(id, nullptr, flags);
    ImGui::PopStyleVar();
    return open;
}

void dimBackground(float alpha)
{
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize,
        ImGui::GetColorU32(ImVec4(0.02f, 0.03f, 0.05f, alpha)));
}

// Returns nothing, so the caller always ends the child. The card is centred by cursor position,
// with size used as given and a padding of 24 by 22 times uiScale.
void beginCenteredCard(const char* id, ImVec2 size, float yOffset, float uiScale)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetCursorScreenPos(ImVec2((display.x - size.x) / 2, (display.y - size.y) / 2 + yOffset));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, kWindow);
    ImGui::PushStyleColor(ImGuiCol_Border, kBorder);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 18 * uiScale);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24 * uiScale, 22 * uiScale));
    ImGui::BeginChild(id, size, true, ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
}

// The bold branch measures inside the FontAtSize, so the width is that of the bold font at `size`.
// Otherwise the current font is used and size is ignored. A 120-wide text in a 400-wide window
// starts at x 140.
void centeredText(const char* text, bool bold, float size)
{
    std::string shown = translate(text);
    if (bold) {
        FontAtSize font(boldFont, size);
        ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(shown.c_str()).x) / 2);
        ImGui::TextUnformatted(shown.c_str());
        return;
    }
    ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(shown.c_str()).x) / 2);
    ImGui::TextUnformatted(shown.c_str());
}

void drawCardBackground(ImDrawList* drawList, ImVec2 min, ImVec2 max, float rounding, float alpha)
{
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(kCard.x, kCard.y, kCard.z, 0.78f * alpha)), rounding);
    drawList->AddRect(min, max, ImGui::GetColorU32(ImVec4(1, 1, 1, 0.07f * alpha)), rounding, 0, 1.0f);
}

bool colorButton(const char* label, ImVec2 size, ImVec4 color)
{
    bool pressed = ImGui::InvisibleButton(label, size);
    float hover = animatedValue(ImGui::IsItemHovered(), 16, 0);
    ImVec4 shown = color;
    for (float* channel : {&shown.x, &shown.y, &shown.z, &shown.w})
        *channel += (std::min(*channel + 0.08f, 1.0f) - *channel) * hover;
    if (ImGui::IsItemActive()) {
        shown.x *= 0.82f;
        shown.y *= 0.82f;
        shown.z *= 0.82f;
    }
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(shown), ImGui::GetStyle().FrameRounding);
    // Light or dark text follows the luma of the unlit colour. (0.2, 0.4, 0.8) weighs 0.39 and
    // takes white, while white itself takes kDarkOnAccent.
    bool light = 0.299f * color.x + 0.587f * color.y + 0.114f * color.z > 0.6f && color.w > 0.5f;
    std::string text = translateLabel(label);
    ImFont* font = boldOrCurrentFont();
    float fontSize = ImGui::GetFontSize();
    ImVec2 textSize = font->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, text.c_str());
    drawList->AddText(font, fontSize, ImVec2(min.x + (max.x - min.x - textSize.x) / 2, min.y + (max.y - min.y - textSize.y) / 2),
        ImGui::GetColorU32(light ? kDarkOnAccent : kWhite), text.c_str());
    return pressed;
}

bool sidebarButton(const char* label, bool selected, ImVec4 color, float uiScale)
{
    bool pressed = ImGui::InvisibleButton(label, ImVec2(ImGui::GetContentRegionAvail().x, 40 * uiScale));
    float hover = animatedValue(ImGui::IsItemHovered(), 16, 0);
    float select = animatedValue(selected, 16, 1);
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(1, 1, 1, 0.07f * select + 0.05f * hover)), 10 * uiScale);
    if (select > 0.01f) {
        float centreY = (min.y + max.y) / 2;
        // The accent bar grows from the row's centre. Fully selected on a 40u row, it is 20u tall
        // and 3u wide.
        float half = (max.y - min.y) / 4 * select;
        drawList->AddRectFilled(ImVec2(min.x, centreY - half), ImVec2(min.x + 3 * uiScale, centreY + half),
            ImGui::GetColorU32(kAccent), 2 * uiScale);
    }
    std::string text = translateLabel(label);
    ImFont* font = boldOrCurrentFont();
    // The text size follows the global font scale rather than uiScale, yet the text is centred in
    // the 40u row.
    float size = 16 * ImGui::GetIO().FontGlobalScale;
    ImVec4 textColor = selected ? kWhite : ImVec4(color.x, color.y, color.z, color.w * (0.75f + 0.25f * hover));
    drawList->AddText(font, size, ImVec2(min.x + 16 * uiScale, min.y + (40 * uiScale - size) / 2),
        ImGui::GetColorU32(textColor), text.c_str());
    return pressed;
}

float settingsRowLabel(const char* label, const char* keyHint, float rightWidth, float controlHeight)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(translate(label).c_str());
    if (keyHint) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s", translate(keyHint).c_str());
    }
    ImGui::SameLine();
    // Available width plus the cursor x gives the content's right edge, so the control starts
    // rightWidth before it.
    ImGui::SetCursorPosX(ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - rightWidth);
    // Centres the control on the label's frame line: a frame height of 30 with a control of 24
    // moves it down 3.
    float y = ImGui::GetCursorPosY() + (ImGui::GetFrameHeight() - controlHeight) / 2;
    ImGui::SetCursorPosY(y);
    return y;
}

bool toggleSwitch(const char* id, bool* value, float uiScale)
{
    bool clicked = ImGui::InvisibleButton(id, ImVec2(44 * uiScale, 24 * uiScale));
    // The value flips before drawing, so the animation already heads for the new state this frame.
    if (clicked)
        *value = !*value;
    float t = animatedValue(*value, 18, 0);
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImVec4(1 - 0.78f * t, 1 - 0.14f * t, 1 - 0.32f * t, 0.14f + 0.86f * t)),
        12 * uiScale);
    float k = 0.85f * t;
    // The knob's centre travels 20u, the track width less its height, and its radius is 9u.
    drawList->AddCircleFilled(ImVec2(min.x + 12 * uiScale + (44 * uiScale - 24 * uiScale) * t, min.y + 12 * uiScale),
        12 * uiScale - 3 * uiScale, ImGui::GetColorU32(ImVec4(1 - 0.97f * k, 1 - 0.90f * k, 1 - 0.91f * k, 1)));
    return clicked;
}

} // namespace overlay
