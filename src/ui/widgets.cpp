// The interface's own widgets.
//
// [SECTION] Animated values
// [SECTION] Buttons

#include "ui/widgets.h"

#include "localisation/localisation.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>
#include <string>

//-----------------------------------------------------------------------------
// [SECTION] Animated values
//-----------------------------------------------------------------------------

float followTarget(float value, float target, float rate, float dt)
{
    // With rate 16 and dt 1/60 the factor is 1 - e^(-0.267) ≈ 0.23, so 23% of the remaining gap
    // closes in this frame. A dt of 0 leaves the value unchanged, and a long dt lands almost on
    // the target.
    return value + (target - value) * (1.0f - std::exp(-rate * dt));
}

float animatedValue(bool active, float speed, int slot)
{
    float target = active ? 1.0f : 0.0f;
    // The key is built from the last submitted item's id, so this must run after that item and
    // before the next one is submitted.
    ImGuiID key = ImGui::GetItemID() + static_cast<ImGuiID>(slot);
    // GetFloatRef stores target for a key it has not seen, so a new item starts settled. The
    // pointer refers to the window's storage, and the line after it writes the updated value back
    // there.
    float* value = ImGui::GetStateStorage()->GetFloatRef(key, target);
    *value = followTarget(*value, target, speed, ImGui::GetIO().DeltaTime);
    return *value;
}

//-----------------------------------------------------------------------------
// [SECTION] Buttons
//-----------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;
// Rates per second for followTarget. The switch knob moves a little faster than the hover fades.
constexpr float kHoverSpeed = 16.0f;
constexpr float kSwitchSpeed = 18.0f;
// Room kept free on each side of a button's label, in font heights.
constexpr float kLabelMargin = 0.25f;

// The last item's screen rectangle: min is the top-left corner and max the bottom-right.
struct ItemBox {
    ImVec2 min;
    ImVec2 max;
    ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

ItemBox lastItemBox()
{
    return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

// Runs from white towards the accent colour as `amount` goes from 0 to 1.
ImVec4 whiteToAccent(float amount, float alpha)
{
    // At amount 1 this gives (0.22, 0.86, 0.68), the RGB of palette::accent.
    return {1.0f - 0.78f * amount, 1.0f - 0.14f * amount, 1.0f - 0.32f * amount, alpha};
}

}

ImVec4 labelColourOn(const ImVec4& fill)
{
    // Uses the Rec. 601 luma weights. For example, accent gives about 0.66, which is above 0.6, so
    // accent buttons get the dark label. A fill with alpha of 0.5 or less always gets white.
    float luminance = 0.299f * fill.x + 0.587f * fill.y + 0.114f * fill.z;
    return luminance > 0.6f && fill.w > 0.5f ? palette::darkOnAccent : palette::white;
}

bool colorButton(const char* label, ImVec2 size, ImVec4 colour)
{
    // The invisible button only handles input. Everything visible is drawn afterwards into its
    // rectangle.
    bool clicked = ImGui::InvisibleButton(label, size);
    ItemBox box = lastItemBox();
    float hover = animatedValue(ImGui::IsItemHovered(), kHoverSpeed, 0);
    ImVec4 fill = colour;
    // Every channel, alpha included, moves up to 0.08 brighter in proportion to hover, capped at
    // 1.
    for (float* channel : {&fill.x, &fill.y, &fill.z, &fill.w})
        *channel += (std::min(*channel + 0.08f, 1.0f) - *channel) * hover;
    // A pressed button darkens its RGB by 18% and keeps its alpha.
    if (ImGui::IsItemActive()) {
        fill.x *= 0.82f;
        fill.y *= 0.82f;
        fill.z *= 0.82f;
    }
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(box.min, box.max, ImGui::GetColorU32(fill), ImGui::GetStyle().FrameRounding);

    // Size 0 keeps the current font size and changes only the face to bold. The label margin below
    // is measured in this font's size.
    ImGui::PushFont(interfaceState.boldFont, 0.0f);
    // labelColourOn is given the caller's colour, not the brightened or darkened fill, so hovering
    // or pressing never switches the label between dark and white.
    drawFittedLabel(translateLabel(label), box.min, box.max, kLabelMargin * ImGui::GetFontSize(), true,
                    ImGui::GetColorU32(labelColourOn(colour)));
    ImGui::PopFont();
    return clicked;
}

bool iconButton(const char* id, IconKind kind, bool active, float u)
{
    // A 40u square. The hover circle's 20u radius exactly fills it.
    bool clicked = ImGui::InvisibleButton(id, {40.0f * u, 40.0f * u});
    ItemBox box = lastItemBox();
    float hover = animatedValue(ImGui::IsItemHovered(), kHoverSpeed, 0);
    // Slot 1 lets the active emphasis fade separately from the hover fade on the same item.
    float emphasis = animatedValue(active, kHoverSpeed, 1);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImVec2 centre = box.centre();
    // The circle's alpha is 0.1 × hover, so it is invisible when the button is not hovered.
    drawList->AddCircleFilled(centre, 20.0f * u, ImGui::GetColorU32(withAlpha(palette::white, 0.1f * hover)), 32);
    drawIcon(kind, centre, ImGui::GetColorU32(whiteToAccent(emphasis, 0.85f + 0.15f * emphasis)), u);
    // The dot sits 3u above the box's bottom edge and grows to a 2u radius with emphasis. Below
    // 0.01 emphasis it is not drawn.
    if (emphasis > 0.01f)
        drawList->AddCircleFilled({centre.x, box.min.y + 40.0f * u - 3.0f * u}, 2.0f * u * emphasis,
                                  ImGui::GetColorU32(palette::accent));
    return clicked;
}

bool sidebarButton(const char* label, bool selected, ImVec4 colour, float u, float units)
{
    float height = units * u;
    // Takes the remaining width, but at least 1 pixel, because InvisibleButton does not accept a
    // zero size.
    float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    bool clicked = ImGui::InvisibleButton(label, {width, height});
    ItemBox box = lastItemBox();
    float hover = animatedValue(ImGui::IsItemHovered(), kHoverSpeed, 0);
    float selection = animatedValue(selected, kHoverSpeed, 1);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // The fill alpha adds 0.07 for selection and 0.05 for hover, so a row that is both selected
    // and hovered gets 0.12.
    drawList->AddRectFilled(box.min, box.max,
                            ImGui::GetColorU32(withAlpha(palette::white, 0.07f * selection + 0.05f * hover)),
                            10.0f * u);
    if (selection > 0.01f) {
        float centreY = box.centre().y;
        // At full selection the bar is half the row's height. For example, a 40u row gets half =
        // 10u, which is a 20u bar centred on the row.
        float half = height / 4.0f * selection;
        drawList->AddRectFilled({box.min.x, centreY - half}, {box.min.x + 3.0f * u, centreY + half},
                                ImGui::GetColorU32(palette::accent), 2.0f * u);
    }
    ImGui::PushFont(interfaceState.boldFont, 16.0f);
    // Unselected text uses the caller's colour, with its alpha scaled from 75% up to 100% as hover
    // rises.
    ImVec4 textColour = selected ? palette::white : withAlpha(colour, colour.w * (0.75f + 0.25f * hover));
    drawFittedLabel(translateLabel(label), box.min, box.max, 16.0f * u, false, ImGui::GetColorU32(textColour));
    ImGui::PopFont();
    return clicked;
}

bool toggleSwitch(const char* id, bool* value, float u)
{
    // The value is flipped before animating, so the switch starts moving toward its new state on
    // the click frame itself.
    bool clicked = ImGui::InvisibleButton(id, {44.0f * u, 24.0f * u});
    if (clicked)
        *value = !*value;
    ItemBox box = lastItemBox();
    // Off draws a white track at 0.14 alpha. On draws the fully opaque accent colour.
    float on = animatedValue(*value, kSwitchSpeed, 0);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddRectFilled(box.min, box.max, ImGui::GetColorU32(whiteToAccent(on, 0.14f + 0.86f * on)), 12.0f * u);
    // At knob 1 the factors would give darkOnAccent exactly. Capping knob at 0.85 stops the knob
    // 85% of the way from white toward that colour.
    float knob = 0.85f * on;
    // The knob centre travels from 12u to 32u (12u + 20u), so at either end it sits 12u from the
    // edge. Its radius of 9u leaves 3u of track around it.
    ImVec2 knobCentre {box.min.x + 12.0f * u + (44.0f * u - 24.0f * u) * on, box.min.y + 12.0f * u};
    drawList->AddCircleFilled(knobCentre, 12.0f * u - 3.0f * u,
                              ImGui::GetColorU32(ImVec4(1.0f - 0.97f * knob, 1.0f - 0.90f * knob, 1.0f - 0.91f * knob,
                                                        1.0f)));
    return clicked;
}

void drawIcon(IconKind kind, ImVec2 c, ImU32 colour, float u)
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // Lines are at least 1.5 pixels thick, so icons stay visible when u is below 0.75.
    float thickness = std::max(2.0f * u, 1.5f);
    // An IconKind outside the three listed cases draws nothing.
    switch (kind) {
    case IconKind::Menu:
        for (float y : {c.y - 5.5f * u, c.y, c.y + 5.5f * u})
            drawList->AddLine({c.x - 7.5f * u, y}, {c.x + 7.5f * u, y}, colour, thickness);
        break;
    case IconKind::Chat:
        drawList->AddRect({c.x - 8.5f * u, c.y - 7.0f * u}, {c.x + 8.5f * u, c.y + 4.5f * u}, colour, 5.0f * u,
                          thickness);
        drawList->AddTriangleFilled({c.x + u, c.y + 3.5f * u}, {c.x + 6.0f * u, c.y + 3.5f * u},
                                    {c.x + 5.5f * u, c.y + 9.0f * u}, colour);
        break;
    case IconKind::Players:
        // Two head-and-shoulders figures; the arcs are upper half circles
        // because screen y grows downwards.
        drawList->AddCircle({c.x - 3.0f * u, c.y - 3.5f * u}, 3.2f * u, colour, 16, thickness);
        // The arc centre sits below the head, so only the shoulders' curve is drawn.
        drawList->PathArcTo({c.x - 3.0f * u, c.y + 7.5f * u}, 6.0f * u, 1.05f * kPi, 1.95f * kPi, 16);
        drawList->PathStroke(colour, thickness);
        drawList->AddCircleFilled({c.x + 5.5f * u, c.y - 2.0f * u}, 2.4f * u, colour);
        drawList->PathArcTo({c.x + 5.5f * u, c.y + 7.0f * u}, 4.5f * u, 1.1f * kPi, 1.9f * kPi, 12);
        drawList->PathStroke(colour, thickness);
        break;
    }
}
