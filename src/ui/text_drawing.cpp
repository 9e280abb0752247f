#include "session/session_state.h"
#include "ui/text_drawing.h"

#include "localisation/localisation.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace {

void wrappedText(const std::string& text)
{
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopTextWrapPos();
}

}

void centeredText(const std::string& text, bool bold, float size)
{
    if (bold)
        ImGui::PushFont(interfaceState.boldFont, size);
    // A narrow card or a long translation: smaller, or cut short.
    fittedTextLine(translate(text), true);
    if (bold)
        ImGui::PopFont();
}

void drawDialogHeader(const std::string& title, const std::string& subtitle, float titleSize)
{
    // A title holding the player's name can be wider than its dialog.
    ImGui::PushFont(interfaceState.boldFont, titleSize);
    fittedTextLine(translate(title));
    ImGui::PopFont();
    ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
    wrappedText(translate(subtitle));
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

void drawErrorLine()
{
    if (!sessionState.errorShown)
        return;
    std::string text = translate(sessionState.errorText);
    // A website can word an error at length: one taller than the window has
    // room for below the dialog's buttons scrolls in a region of its own
    // rather than run out of the dialog.
    float width = ImGui::GetContentRegionAvail().x;
    // A pixel narrower: the window sits on whole pixels and may wrap a fraction sooner.
    float height = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size(), false, width - 1.0f).y;
    // The library fits a window to its contents up to the display less a
    // safe margin; the padding under the text is the one above the first line.
    float tallest = ImGui::GetIO().DisplaySize.y - 2.0f * ImGui::GetStyle().DisplaySafeAreaPadding.y;
    float room = tallest - ImGui::GetCursorPosY() - ImGui::GetCursorStartPos().y;
    ImGui::PushStyleColor(ImGuiCol_Text, palette::danger);
    if (height <= room) {
        wrappedText(text);
    } else {
        ImGui::BeginChild("ErrorLine", {0.0f, std::max(room, ImGui::GetTextLineHeight())}, ImGuiChildFlags_None,
                          ImGuiWindowFlags_NoBackground);
        wrappedText(text);
        ImGui::EndChild();
    }
    ImGui::PopStyleColor();
}

float shadowOffset(float fontSize)
{
    return std::max(1.0f, std::floor(fontSize / 14.0f));
}

void drawShadowedText(ImDrawList* drawList, ImVec2 position, ImU32 colour, const char* begin, const char* end,
                      float wrapWidth)
{
    drawShadowedText(drawList, ImGui::GetFont(), ImGui::GetFontSize(), position, colour, begin, end, wrapWidth);
}

void drawShadowedText(ImDrawList* drawList, ImFont* font, float size, ImVec2 position, ImU32 colour,
                      const char* begin, const char* end, float wrapWidth)
{
    float offset = shadowOffset(size);
    ImU32 alpha = (colour >> IM_COL32_A_SHIFT) & 0xff;
    ImU32 shadow = static_cast<ImU32>(std::floor(0.75f * static_cast<float>(alpha))) << IM_COL32_A_SHIFT;
    drawList->AddText(font, size, {position.x + offset, position.y + offset}, shadow, begin, end, wrapWidth);
    drawList->AddText(font, size, position, colour, begin, end, wrapWidth);
}

float settingsRowLabel(const char* label, const char* keyHint, float rightWidth, float controlHeight)
{
    std::string shown = translate(label);
    std::string hint = keyHint != nullptr ? translate(keyHint) : std::string();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    float needed = ImGui::CalcTextSize(shown.c_str()).x + spacing + rightWidth;
    if (!hint.empty())
        needed += ImGui::CalcTextSize(hint.c_str()).x + spacing;
    ImGui::AlignTextToFramePadding();
    if (needed <= ImGui::GetContentRegionAvail().x) {
        ImVec2 start = ImGui::GetCursorScreenPos();
        ImVec2 roomMax {start.x + ImGui::GetContentRegionAvail().x - rightWidth - spacing,
                        start.y + ImGui::GetFrameHeight()};
        ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
        if (!hint.empty()) {
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextUnformatted(hint.c_str(), hint.c_str() + hint.size());
            ImGui::PopStyleColor();
        }
        // The label and its hint keep clear of the control.
        notePlacedText(shown, start, {ImGui::GetItemRectMax().x - start.x, ImGui::GetItemRectMax().y - start.y},
                       start, roomMax);
        ImGui::SameLine();
    } else {
        // A narrow page has no room beside the label: the control goes
        // under it, and the label (its key hint left out) fits the line.
        fittedTextLine(shown);
    }
    float x = ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - rightWidth;
    float y = ImGui::GetCursorPosY() + (ImGui::GetFrameHeight() - controlHeight) / 2.0f;
    ImGui::SetCursorPosX(x);
    ImGui::SetCursorPosY(y);
    return y;
}
