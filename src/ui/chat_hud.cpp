#include "ui/chat_hud.h"

#include "localisation/localisation.h"
#include "session/chat.h"
#include "session/session_state.h"
#include "ui/fitted_text.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "ui/name_colour.h"
#include "ui/text_drawing.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cfloat>
#include <imgui.h>

namespace {


constexpr double kFadeDelaySeconds = 6.0;
// The most of a line's width a sender's name may take.
constexpr float kNameShare = 0.6f;
constexpr const char* kNameSeparator = ": ";
constexpr float kFadeRate = 6.0f;
// Within this many pixels of the bottom, the list keeps following new lines.
constexpr float kStickToBottomPixels = 4.0f;

void noteActivity(ImVec2 min, ImVec2 max)
{
    // A line added since the last frame counts as activity too.
    size_t linesAdded = sessionState.chatLinesDropped + sessionState.chatLog.size();
    if (linesAdded != interfaceState.chatLinesAddedSeen || interfaceState.chatInputActive ||
        interfaceState.focusChatInput || ImGui::IsMouseHoveringRect(min, max, false))
        interfaceState.lastChatActivity = ImGui::GetTime();
    interfaceState.chatLinesAddedSeen = linesAdded;
    float target = ImGui::GetTime() - interfaceState.lastChatActivity < kFadeDelaySeconds ? 1.0f : 0.0f;
    interfaceState.chatAlpha = followTarget(interfaceState.chatAlpha, target, kFadeRate, ImGui::GetIO().DeltaTime);
}

// How far the lines dropped from the log's front since the last frame moved
// the rest up.
float droppedLinesHeight()
{
    size_t dropped = sessionState.chatLinesDropped;
    size_t seen = interfaceState.chatLinesDroppedSeen;
    interfaceState.chatLinesDroppedSeen = dropped;
    // A log started over has nothing in common with the one drawn before.
    if (dropped <= seen)
        return 0.0f;
    const std::vector<float>& tops = interfaceState.chatLineTops;
    size_t gone = dropped - seen;
    return gone < tops.size() ? tops[gone] : interfaceState.chatScrollY;
}

void drawMessages(float u, float frameHeight)
{
    float shift = droppedLinesHeight();
    // Scrolled up: stay on the same lines while the oldest leave the log.
    if (shift > 0.0f && !interfaceState.chatFollowing)
        ImGui::SetNextWindowScroll({-1.0f, std::max(0.0f, interfaceState.chatScrollY - shift)});
    ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, withAlpha(palette::white, 0.25f * interfaceState.chatAlpha));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 4.0f * u});
    if (ImGui::BeginChild("ChatMessages", {0.0f, -(8.0f * u + frameHeight)}, ImGuiChildFlags_None)) {
        std::vector<float>& tops = interfaceState.chatLineTops;
        tops.clear();
        float first = ImGui::GetCursorPosY();
        for (const ChatLine& line : sessionState.chatLog) {
            tops.push_back(ImGui::GetCursorPosY() - first);
            drawChatLine(line);
        }
        interfaceState.chatFollowing = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - kStickToBottomPixels;
        if (interfaceState.chatFollowing)
            ImGui::SetScrollHereY(1.0f);
        interfaceState.chatScrollY = ImGui::GetScrollY();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
}

// Keeps the key that opened the chat from the input while it is held: its
// repeats would submit the input and take the keyboard from it. A global
// route over the active item wins the key from the field from the next
// frame on, for as long as it is claimed every frame.
void holdOpeningKey()
{
    if (interfaceState.chatOpeningKey == ImGuiKey_None)
        return;
    if (!ImGui::IsKeyDown(interfaceState.chatOpeningKey)) {
        interfaceState.chatOpeningKey = ImGuiKey_None;
        return;
    }
    ImGui::Shortcut(interfaceState.chatOpeningKey, ImGuiInputFlags_RouteGlobal | ImGuiInputFlags_RouteOverActive);
}

void drawInputLine(float frameHeight)
{
    holdOpeningKey();
    ImGui::PushStyleColor(ImGuiCol_FrameBg, withAlpha(palette::white, 0.07f * interfaceState.chatAlpha));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, withAlpha(palette::white, 0.10f * interfaceState.chatAlpha));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, withAlpha(palette::white, 0.12f));
    // The hint is drawn in the disabled-text colour.
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, withAlpha(palette::muted, 0.60f * interfaceState.chatAlpha));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, frameHeight / 2.0f);
    if (interfaceState.focusChatInput) {
        ImGui::SetKeyboardFocusHere();
        // The key that opened the chat must not type into it.
        ImGui::GetIO().InputQueueCharacters.resize(0);
        interfaceState.focusChatInput = false;
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    std::string hint = translate("Press Enter to chat");
    char* input = sessionState.chatInputBuffer;
    if (ImGui::InputTextWithHint("##chatInput", hint.c_str(), input, kChatInputBytes, ImGuiInputTextFlags_EnterReturnsTrue))
        sendChatMessage();
    interfaceState.chatInputActive = ImGui::IsItemActive();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
}

}

void openChatFromKey(ImGuiKey key)
{
    interfaceState.chatVisible = true;
    interfaceState.focusChatInput = true;
    interfaceState.chatOpeningKey = key;
}

void drawChatHud(float u)
{
    // The bottom-left corner, or above the hotbar when that is wide.
    HudBox box = currentHudLayout(u).chat;
    ImVec2 position = box.min;
    ImVec2 size {box.width(), box.height()};
    noteActivity(position, {position.x + size.x, position.y + size.y});

    ImGui::SetNextWindowPos(position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12.0f * u, 10.0f * u});
    bool open = ImGui::Begin("ChatHud", nullptr,
                             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    if (open) {
        if (interfaceState.chatAlpha > 0.01f)
            drawCardBackground(ImGui::GetWindowDrawList(), position, {position.x + size.x, position.y + size.y},
                               14.0f * u, interfaceState.chatAlpha);
        float frameHeight = ImGui::GetFrameHeight();
        drawMessages(u, frameHeight);
        drawInputLine(frameHeight);
    }
    ImGui::End();
}

void drawChatLine(const ChatLine& line)
{
    float available = ImGui::GetContentRegionAvail().x;
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* drawList = ImGui::GetWindowDrawList();

    float size = ImGui::GetFontSize();
    float prefixWidth = 0.0f;
    if (!line.system) {
        // A long name is made to fit, so that the text still starts on the
        // name's row.
        ImFont* bold = interfaceState.boldFont != nullptr ? interfaceState.boldFont : ImGui::GetFont();
        float separatorWidth = bold->CalcTextSizeA(size, FLT_MAX, 0.0f, kNameSeparator).x;
        FittedText name = fitText(bold, size, line.sender, kNameShare * available - separatorWidth);
        std::string prefix = name.text + kNameSeparator;
        ImVec2 at {origin.x, origin.y + (size - name.size) / 2.0f};
        ImVec2 extent = bold->CalcTextSizeA(name.size, FLT_MAX, 0.0f, prefix.c_str(), prefix.c_str() + prefix.size());
        prefixWidth = extent.x;
        drawShadowedText(drawList, bold, name.size, at, colorFromName(line.sender), prefix.c_str(),
                         prefix.c_str() + prefix.size(), 0.0f);
        notePlacedText(prefix, at, extent, origin, {origin.x + kNameShare * available, origin.y + size});
    }

    ImFont* font = ImGui::GetFont();
    ImU32 colour = ImGui::GetColorU32(line.system ? palette::accent : palette::white);
    const char* text = line.text.c_str();
    const char* end = text + line.text.size();
    // The first row continues after the name; the rest wraps from the left
    // edge, under the name.
    const char* firstEnd = font->CalcWordWrapPosition(size, text, end, available - prefixWidth);
    ImVec2 firstAt {origin.x + prefixWidth, origin.y};
    drawList->AddText(font, size, firstAt, colour, text, firstEnd);
    notePlacedText(std::string(text, firstEnd), firstAt, font->CalcTextSizeA(size, FLT_MAX, 0.0f, text, firstEnd),
                   firstAt, {origin.x + available, origin.y + size});
    const char* rest = firstEnd;
    while (rest < end && (*rest == ' ' || *rest == '\n'))
        ++rest;
    float height = size;
    if (rest < end) {
        drawList->AddText(font, size, {origin.x, origin.y + size}, colour, rest, end, available);
        height += font->CalcTextSizeA(size, FLT_MAX, available, rest, end).y;
    }
    ImGui::Dummy({available, height});
}
