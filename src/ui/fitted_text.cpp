#include "ui/fitted_text.h"

#include "ui/interface_state.h"

#include <algorithm>
#include <cfloat>

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026
constexpr const char* kDots = "...";

float widthOf(ImFont* font, float size, const std::string& text)
{
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str(), text.c_str() + text.size()).x;
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}

FittedText fitText(ImFont* font, float size, const std::string& text, float maxWidth)
{
    FittedText fitted;
    fitted.text = text;
    fitted.size = size;
    float width = widthOf(font, size, text);
    if (width > maxWidth) {
        float smallest = size * kSmallestTextScale;
        fitted.size = width > 0.0f ? std::max(smallest, size * maxWidth / width) : size;
        // Whole pixels, as the font is drawn, rounded down so it fits.
        fitted.size = std::max(smallest, static_cast<float>(static_cast<int>(fitted.size)));
        if (widthOf(font, fitted.size, text) > maxWidth) {
            const char* ellipsis = font->IsGlyphInFont(0x2026) ? kEllipsis : kDots;
            std::string start = text;
            for (;;) {
                // Drop one whole character, then the blanks it leaves at the end.
                while (!start.empty() && isContinuationByte(start.back()))
                    start.pop_back();
                if (!start.empty())
                    start.pop_back();
                while (!start.empty() && start.back() == ' ')
                    start.pop_back();
                fitted.text = start + ellipsis;
                if (start.empty() || widthOf(font, fitted.size, fitted.text) <= maxWidth)
                    break;
            }
            fitted.cut = true;
        }
    }
    fitted.extent = font->CalcTextSizeA(fitted.size, FLT_MAX, 0.0f, fitted.text.c_str(),
                                        fitted.text.c_str() + fitted.text.size());
    return fitted;
}

void drawFittedLabel(const std::string& text, ImVec2 boxMin, ImVec2 boxMax, float margin, bool centred,
                     ImU32 colour)
{
    ImFont* font = ImGui::GetFont();
    ImVec2 roomMin {boxMin.x + margin, boxMin.y};
    ImVec2 roomMax {boxMax.x - margin, boxMax.y};
    FittedText fitted = fitText(font, ImGui::GetFontSize(), text, roomMax.x - roomMin.x);
    float x = centred ? (boxMin.x + boxMax.x - fitted.extent.x) * 0.5f : roomMin.x;
    ImVec2 position {x, (boxMin.y + boxMax.y - fitted.extent.y) * 0.5f};
    ImGui::GetWindowDrawList()->AddText(font, fitted.size, position, colour, fitted.text.c_str(),
                                        fitted.text.c_str() + fitted.text.size());
    notePlacedText(fitted.text, position, fitted.extent, roomMin, roomMax);
    if (fitted.cut)
        ImGui::SetItemTooltip("%s", text.c_str());
}

void fittedTextLine(const std::string& text)
{
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float room = ImGui::GetContentRegionAvail().x;
    float lineHeight = ImGui::GetTextLineHeight();
    ImVec2 roomMax {origin.x + room, origin.y + lineHeight};
    FittedText fitted = fitText(ImGui::GetFont(), ImGui::GetFontSize(), text, room);
    if (fitted.size == ImGui::GetFontSize() && !fitted.cut) {
        ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
        notePlacedText(text, origin, fitted.extent, origin, roomMax);
        return;
    }
    // Smaller type sits on the middle of the line it would have filled.
    ImVec2 position {origin.x, origin.y + (lineHeight - fitted.extent.y) * 0.5f};
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), fitted.size, position, ImGui::GetColorU32(ImGuiCol_Text),
                                        fitted.text.c_str(), fitted.text.c_str() + fitted.text.size());
    ImGui::Dummy({fitted.extent.x, lineHeight});
    // What a log of the window's text (a copy of it) reads.
    ImGui::LogText("%s", fitted.text.c_str());
    if (fitted.cut)
        ImGui::SetItemTooltip("%s", text.c_str());
    notePlacedText(fitted.text, position, fitted.extent, origin, roomMax);
}

void notePlacedText(const std::string& text, ImVec2 min, ImVec2 extent, ImVec2 roomMin, ImVec2 roomMax)
{
    if (interfaceState.placedFrame != ImGui::GetFrameCount()) {
        interfaceState.placedTexts.clear();
        interfaceState.placedFrame = ImGui::GetFrameCount();
    }
    interfaceState.placedTexts.push_back({text, min, {min.x + extent.x, min.y + extent.y}, roomMin, roomMax});
}

const std::vector<PlacedText>& placedTexts()
{
    if (interfaceState.placedFrame != ImGui::GetFrameCount())
        interfaceState.placedTexts.clear();
    return interfaceState.placedTexts;
}
