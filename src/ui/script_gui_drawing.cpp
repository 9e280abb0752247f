/*
 * Draws the objects a script has built as a GUI onto the background draw list, under every
 * interface window. Each frame the runtime lays the GUI out for the display size in script units.
 * Objects of the six drawn classes are drawn in ZIndex order, scaled to pixels by the UI scale:
 * background, image, text or text-box field, then stroke. Corner and stroke settings live on other
 * runtime objects that a box points to by index, where a negative index means none. Text boxes are
 * input fields in windows of their own; their edits and loss of focus go back to the runtime.
 */
#include "ui/script_gui_drawing.h"

#include "graphics/textures.h"
#include "platform/text_fields.h"
#include "script/script_runtime.h"
#include "session/session_state.h"
#include "ui/interface_state.h"
#include "ui/screens.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

// Room for the field's text; the buffer adds one byte for the terminating zero.
constexpr size_t TextBoxTextBytes = 500;

// Objects of any other class are left out of drawingOrder.
bool isDrawnClass(const std::string& className)
{
    static const char* const classes[] = {"Frame", "TextLabel", "TextButton", "TextBox", "ImageLabel", "ImageButton"};
    return std::any_of(std::begin(classes), std::end(classes), [&](const char* name) { return className == name; });
}

float clamp01(float value)
{
    // Not-a-number from a script ends up as 0 rather than reaching the GPU.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Lightens a hovered button's background, each channel capped at 1.
Color3 raised(const Color3& colour, float by)
{
    return {std::min(colour.r + by, 1.0f), std::min(colour.g + by, 1.0f), std::min(colour.b + by, 1.0f)};
}

// Brightens a hovered image's tint by a factor, each channel capped at 1.
Color3 scaled(const Color3& colour, float by)
{
    return {std::min(colour.r * by, 1.0f), std::min(colour.g * by, 1.0f), std::min(colour.b * by, 1.0f)};
}

// Without a corner object the radius is 6 units. With one it is the UDim's scale of the box's
// shorter side plus its offset in units, capped at half the shorter side, and a non-positive
// result is 0. A 100 × 40 box with scale 1 gets 40, cut to 20, which rounds its short ends fully.
float cornerRadius(const GuiBox& box, ImVec2 min, ImVec2 max, float u)
{
    const float shorter = std::max(std::min(max.x - min.x, max.y - min.y), 0.0f);
    float radius = 6.0f * u;
    if (box.corner >= 0) {
        const UDim& setting = sessionState.game.scriptRuntime->objects()[box.corner].cornerRadius;
        radius = shorter * setting.scale + u * setting.offset;
    }
    return radius > 0.0f ? std::min(radius, shorter / 2.0f) : 0.0f;
}

void drawStroke(ImDrawList* drawList, const GuiBox& box, ImVec2 min, ImVec2 max, float radius, float u)
{
    if (box.stroke < 0)
        return;
    const InstanceRecord& stroke = sessionState.game.scriptRuntime->objects()[box.stroke];
    // Drawn only with a positive thickness and some opacity; alpha is 1 minus the transparency,
    // and thickness is scaled by the UI scale.
    if (stroke.strokeThickness > 0.0f && stroke.strokeTransparency < 1.0f)
        drawList->AddRect(min, max, guiColor(stroke.strokeColor, 1.0f - stroke.strokeTransparency), radius,
                          stroke.strokeThickness * u);
}

// Whether anything of an object drawn over min-max lands on the display: a
// stroke reaches half its thickness past the object's edge. An object wholly
// off the display costs nothing to draw, whatever its text.
bool reachesDisplay(const GuiBox& box, ImVec2 min, ImVec2 max, ImVec2 display, float u)
{
    float reach = 0.0f;
    if (box.stroke >= 0) {
        const float thickness = sessionState.game.scriptRuntime->objects()[box.stroke].strokeThickness * u;
        reach = thickness > 0.0f ? thickness / 2.0f : 0.0f;
    }
    // Example: a 4-pixel stroke reaches 2 past the edge, so a box ending at x = -1 still counts,
    // since -1 + 2 > 0.
    return max.x + reach > 0.0f && max.y + reach > 0.0f && min.x - reach < display.x && min.y - reach < display.y;
}

// The objects to draw in drawing order: by ZIndex, creation order among
// equals, so higher ones end up on top.
std::vector<int> drawingOrder()
{
    std::vector<int> order;
    const std::deque<InstanceRecord>& objects = sessionState.game.scriptRuntime->objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        if (isDrawnClass(objects[i].className))
            order.push_back(static_cast<int>(i));
    }
    // stable_sort keeps index order among equal ZIndex, and on the background list what is drawn
    // later lies on top.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return objects[a].zIndex < objects[b].zIndex; });
    return order;
}

} // namespace

ImU32 guiColor(const Color3& colour, float alpha)
{
    return ImGui::GetColorU32(ImVec4(clamp01(colour.r), clamp01(colour.g), clamp01(colour.b), clamp01(alpha)));
}

void drawScriptGui(float u)
{
    if (!sessionState.game.scriptRuntime)
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The layout works in script units, the display divided by the UI scale; boxes come back in
    // those units and are multiplied by u below.
    const glm::vec2 screen(display.x / u, display.y / u);
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();

    // boxes is indexed like the runtime's objects, which is how drawingOrder's indices find their
    // boxes.
    const GuiLayout layout = sessionState.game.scriptRuntime->layOutGui(screen);
    for (int index : drawingOrder()) {
        const GuiBox& box = layout.boxes[static_cast<size_t>(index)];
        if (!box.shown)
            continue;
        const glm::vec2 scriptMin = box.min;
        const glm::vec2 scriptMax = box.max;
        const ImVec2 min(scriptMin.x * u, scriptMin.y * u);
        const ImVec2 max(scriptMax.x * u, scriptMax.y * u);
        // A text box off the display stays a window: one that has the
        // keyboard keeps it and still reports losing it.
        const std::string& className = sessionState.game.scriptRuntime->objects()[index].className;
        if (className != "TextBox" && !reachesDisplay(box, min, max, display, u))
            continue;
        // A copy: a text box's edit writes into the records while this one
        // is still being drawn.
        const InstanceRecord record = sessionState.game.scriptRuntime->objects()[index];
        const float radius = cornerRadius(box, min, max, u);
        const bool button = record.className == "TextButton" || record.className == "ImageButton";
        // Only buttons react to hover; false keeps the test from being cut by the current clip
        // rectangle.
        const bool hovered = button && ImGui::IsMouseHoveringRect(min, max, false);

        const float backgroundAlpha = 1.0f - record.backgroundTransparency;
        // A transparency of 1 or more leaves the background out altogether.
        if (backgroundAlpha > 0.0f) {
            const Color3 colour = hovered ? raised(record.backgroundColor3, 0.08f) : record.backgroundColor3;
            drawList->AddRectFilled(min, max, guiColor(colour, backgroundAlpha), radius);
        }
        if ((record.className == "ImageLabel" || record.className == "ImageButton") && record.imageTransparency < 1.0f) {
            const GLuint texture = imageTexture(record.image);
            // When imageTexture returns 0 the image is skipped.
            if (texture != 0) {
                const Color3 tint = hovered ? scaled(record.imageColor3, 1.12f) : record.imageColor3;
                drawList->AddImageRounded(static_cast<ImTextureID>(texture), min, max,
                                          ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                                          guiColor(tint, 1.0f - record.imageTransparency), radius);
            }
        }
        if ((record.className == "TextLabel" || record.className == "TextButton") && !record.text.empty())
            drawGuiText(drawList, record, min, max, u);
        // The text box is a window of its own, which the library draws above the background list
        // whatever the ZIndex order.
        if (record.className == "TextBox")
            drawGuiTextBox(index, record, min, max, radius, u);
        // The stroke is drawn last, so it lies over the background, image and text.
        drawStroke(drawList, box, min, max, radius, u);
    }
}

void drawGuiText(ImDrawList* drawList, const InstanceRecord& record, ImVec2 min, ImVec2 max, float u)
{
    // TextButton text is bold; a null font keeps the current one, and either way the size is the
    // script's textSize.
    ImGui::PushFont(record.className == "TextButton" ? interfaceState.boldFont : nullptr, record.textSize);
    // Alignment 0 is left and 2 right, each padded 8 units in from the edge; any other value
    // centres with no padding.
    const bool centred = record.textXAlignment == 1;
    const float padding = centred ? 0.0f : 8.0f * u;
    // One padding's worth comes off the wrap width, centred text included.
    const float wrapWidth = record.textWrapped ? std::max(max.x - min.x - 8.0f * u, 1.0f) : 0.0f;
    const ImVec2 size = ImGui::CalcTextSize(record.text.c_str(), nullptr, false, record.textWrapped ? wrapWidth : -1.0f);

    float x = (min.x + max.x - size.x) / 2.0f;
    if (record.textXAlignment == 0)
        x = min.x + padding;
    else if (record.textXAlignment == 2)
        x = max.x - padding - size.x;
    // Text taller than the box spills equally above and below and is cut by the clip rectangle.
    const float y = (min.y + max.y - size.y) / 2.0f;

    // The true intersects the box with the current clip rectangle.
    drawList->PushClipRect(min, max, true);
    drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(x, y), guiColor(record.textColor3, 1.0f),
                      record.text.c_str(), nullptr, wrapWidth);
    drawList->PopClipRect();
    ImGui::PopFont();
}

void drawGuiTextBox(int index, const InstanceRecord& record, ImVec2 min, ImVec2 max, float radius, float u)
{
    char windowId[32];
    // The object index gives each text box its own window id, and the ## keeps it out of view.
    std::snprintf(windowId, sizeof(windowId), "##textbox%d", index);
    ImGui::SetNextWindowPos(min, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y), ImGuiCond_Always);
    // Padding and border are pushed before Begin, which reads them, and popped after End.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                   ImGuiWindowFlags_NoNavFocus;
    // Begin may return false; End is still called below, as the library requires.
    if (ImGui::Begin(windowId, nullptr, flags)) {
        ImGui::PushFont(nullptr, record.textSize);
        const float height = max.y - min.y;
        // Horizontal padding is 8 units; the vertical padding centres the font in the box height,
        // 0 when the font is taller.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(8.0f * u, std::max((height - ImGui::GetFontSize()) / 2.0f, 0.0f)));
        // The frame's rounding matches the object's corners, so the hover tint follows them.
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, radius);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        const Color3& text = record.textColor3;
        // The frame is transparent because drawScriptGui already drew the object's background;
        // hover and active add a faint white wash.
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(1.0f, 1.0f, 1.0f, 0.06f));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(1.0f, 1.0f, 1.0f, 0.10f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(text.r, text.g, text.b, 1.0f));
        // TextDisabled colours the placeholder hint at 45% of the text colour.
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImVec4(text.r, text.g, text.b, 0.45f));

        // The field holds no more than the script takes: typing stops there
        // and a paste is cut there, after a whole character, so a field's
        // frame costs what a script's text can cost whatever was pasted.
        char value[TextBoxTextBytes + 1] = {};
        // The field is refilled from the record each frame, so what is shown is the runtime's
        // text.
        writeTextField(value, sizeof(value), record.text);
        // A negative width fills the window to its right edge.
        ImGui::SetNextItemWidth(-1.0f);
        // True means the text changed this frame, and the new text goes to the runtime at once.
        if (ImGui::InputTextWithHint("##value", record.placeholderText.c_str(), value, sizeof(value)))
            sessionState.game.scriptRuntime->setTextBoxText(index, stringFromField(value, sizeof(value)));
        // Loss of focus is reported with whether Enter or keypad Enter went down this frame,
        // repeats not counted.
        if (ImGui::IsItemDeactivated()) {
            const bool enter =
                ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
            sessionState.game.scriptRuntime->textBoxFocusLost(index, enter);
        }

        // These counts match the five colours, three style variables and one font pushed above.
        ImGui::PopStyleColor(5);
        ImGui::PopStyleVar(3);
        ImGui::PopFont();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
}
