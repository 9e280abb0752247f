#include "ui/fitted_text.h"

#include "platform/character_cut.h"
#include "ui/interface_state.h"

#include <algorithm>
#include <cfloat>
#include <imgui_internal.h>

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026
constexpr const char* kDots = "...";
// More of one line than any window shows: a longer text is cut there
// whatever follows, so a line costs what it can show, not what was sent.
constexpr size_t kLongestShownLine = 4096;
// A tooltip shows a cut text whole, up to this much, wrapped at this many
// font heights.
constexpr size_t kLongestTooltip = 1024;
constexpr float kTooltipWidth = 30.0f;
// What the library keeps clear around the mouse for the cursor, above it
// and below it at a cursor scale of 1.
constexpr float kTooltipCursorAbove = 8.0f;
constexpr float kTooltipCursorHeight = 24.0f;

// How far a text's first line goes at a font size before it reaches a width.
struct LineStart {
    const char* end = nullptr; // past the last glyph that fits
    float width = 0.0f;        // of the glyphs before `end`
    bool whole = false;        // all of the text fits, on one line
    bool atBreak = false;      // stopped at a line break
};

// One pass over the glyphs, adding their advances as the library does when
// it measures a text, so a start that fits here fits there too.
LineStart startWithin(ImFont* font, float size, const std::string& text, float limit)
{
    ImFontBaked* baked = font->GetFontBaked(size);
    const float scale = size / baked->Size;
    const char* s = text.c_str();
    const char* end = s + wholeCharactersLength(text, kLongestShownLine);
    LineStart start;
    while (s < end) {
        unsigned int c = static_cast<unsigned char>(*s);
        int bytes = c < 0x80 ? 1 : ImTextCharFromUtf8(&c, s, end);
        if (c == '\n') {
            start.atBreak = true;
            break;
        }
        if (c != '\r') {
            float advance = baked->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
            if (start.width + advance > limit)
                break;
            start.width += advance;
        }
        s += bytes;
    }
    start.end = s;
    start.whole = s == text.c_str() + text.size();
    return start;
}

float widthOf(ImFont* font, float size, const char* text)
{
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text).x;
}

// Whole pixels, as the font is drawn, rounded down so that it fits.
float shrunkSize(float size, float maxWidth, float width)
{
    float smallest = size * kSmallestTextScale;
    if (width <= 0.0f)
        return size;
    return std::max(smallest, static_cast<float>(static_cast<int>(size * maxWidth / width)));
}

}

FittedText fitText(ImFont* font, float size, const std::string& text, float maxWidth)
{
    FittedText fitted;
    fitted.size = size;
    const char* ellipsis = font->IsGlyphInFont(0x2026) ? kEllipsis : kDots;
    // At its size, as far as the smallest size could still show it.
    LineStart atSize = startWithin(font, size, text, maxWidth / kSmallestTextScale);
    if (atSize.whole) {
        if (atSize.width > maxWidth) {
            fitted.size = shrunkSize(size, maxWidth, atSize.width);
            if (!startWithin(font, fitted.size, text, maxWidth).whole)
                fitted.cut = true;
        }
    } else if (atSize.atBreak) {
        // The first line with the ellipsis after it, smaller where needed.
        float lineWidth = atSize.width + widthOf(font, size, ellipsis);
        if (lineWidth > maxWidth)
            fitted.size = shrunkSize(size, maxWidth, lineWidth);
        fitted.cut = true;
    } else {
        fitted.size = size * kSmallestTextScale;
        fitted.cut = true;
    }
    if (fitted.cut) {
        // The longest start that fits with the ellipsis, less the blanks it
        // leaves at its end.
        LineStart start = startWithin(font, fitted.size, text, maxWidth - widthOf(font, fitted.size, ellipsis));
        const char* end = start.end;
        while (end > text.c_str() && end[-1] == ' ')
            --end;
        fitted.text.assign(text.c_str(), end);
        fitted.text += ellipsis;
    } else {
        // Whole: no longer than a line shows.
        fitted.text = text;
    }
    fitted.extent = font->CalcTextSizeA(fitted.size, FLT_MAX, 0.0f, fitted.text.c_str(),
                                        fitted.text.c_str() + fitted.text.size());
    return fitted;
}

void wholeTextTooltip(const std::string& text)
{
    if (!ImGui::BeginItemTooltip())
        return;
    // The library places a tooltip beside the mouse, above or below it as
    // it finds room, and clips what its window can't hold: in a small
    // window it gets no wider than the display and no more lines than the
    // larger room over or under the mouse holds, and a longer text shows
    // its start and the ellipsis.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float mouseY = ImGui::GetIO().MousePos.y;
    const float cursor = kTooltipCursorHeight * style.MouseCursorScale;
    const float roomAbove = mouseY - kTooltipCursorAbove - style.DisplaySafeAreaPadding.y;
    const float roomBelow = display.y - style.DisplaySafeAreaPadding.y - mouseY - cursor;
    const float room = std::max(roomAbove, roomBelow) - 2.0f * style.WindowPadding.y;
    const float widest = display.x - 2.0f * style.DisplaySafeAreaPadding.x - style.WindowPadding.x;
    const float wrapAt = std::min(ImGui::GetFontSize() * kTooltipWidth, widest);
    const float wrap = std::max(wrapAt - style.WindowPadding.x, 1.0f);
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    auto height = [&](const std::string& shown) {
        return font->CalcTextSizeA(size, FLT_MAX, wrap, shown.c_str(), shown.c_str() + shown.size()).y;
    };
    std::string shown = cutToWholeCharacters(text, kLongestTooltip);
    if (shown.size() < text.size() || height(shown) > room) {
        // The longest start that fits with the ellipsis after it.
        size_t low = 0, high = shown.size();
        while (low < high) {
            size_t middle = wholeCharactersLength(shown, (low + high + 1) / 2);
            if (middle > low && height(shown.substr(0, middle) + kEllipsis) <= room)
                low = middle;
            else
                high = (low + high + 1) / 2 - 1;
        }
        shown = shown.substr(0, low) + kEllipsis;
    }
    ImGui::PushTextWrapPos(wrapAt);
    ImGui::TextUnformatted(shown.c_str(), shown.c_str() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void drawFittedLabel(const std::string& text, ImVec2 boxMin, ImVec2 boxMax, float margin, bool centred,
                     ImU32 colour)
{
    ImFont* font = ImGui::GetFont();
    ImVec2 roomMin {boxMin.x + margin, boxMin.y};
    // A label from the left keeps less to its right, where nothing is drawn.
    ImVec2 roomMax {boxMax.x - (centred ? margin : margin * 0.25f), boxMax.y};
    FittedText fitted = fitText(font, ImGui::GetFontSize(), text, roomMax.x - roomMin.x);
    float x = centred ? (boxMin.x + boxMax.x - fitted.extent.x) * 0.5f : roomMin.x;
    ImVec2 position {x, (boxMin.y + boxMax.y - fitted.extent.y) * 0.5f};
    ImGui::GetWindowDrawList()->AddText(font, fitted.size, position, colour, fitted.text.c_str(),
                                        fitted.text.c_str() + fitted.text.size());
    notePlacedText(fitted.text, position, fitted.extent, roomMin, roomMax);
    if (fitted.cut)
        wholeTextTooltip(text);
}

void fittedTextLine(const std::string& text, bool centred)
{
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float room = ImGui::GetContentRegionAvail().x;
    float lineHeight = ImGui::GetTextLineHeight();
    ImVec2 roomMax {origin.x + room, origin.y + lineHeight};
    FittedText fitted = fitText(ImGui::GetFont(), ImGui::GetFontSize(), text, room);
    float x = centred ? origin.x + std::max(0.0f, (room - fitted.extent.x) * 0.5f) : origin.x;
    if (fitted.size == ImGui::GetFontSize() && !fitted.cut) {
        ImGui::SetCursorScreenPos({x, origin.y});
        ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
        notePlacedText(text, {x, origin.y}, fitted.extent, origin, roomMax);
        return;
    }
    // Smaller type sits on the middle of the line it would have filled.
    ImVec2 position {x, origin.y + (lineHeight - fitted.extent.y) * 0.5f};
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), fitted.size, position, ImGui::GetColorU32(ImGuiCol_Text),
                                        fitted.text.c_str(), fitted.text.c_str() + fitted.text.size());
    ImGui::SetCursorScreenPos({x, origin.y});
    ImGui::Dummy({fitted.extent.x, lineHeight});
    // What a log of the window's text (a copy of it) reads.
    ImGui::LogText("%s", fitted.text.c_str());
    if (fitted.cut)
        wholeTextTooltip(text);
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
