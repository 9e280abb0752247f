#include "ui/connection_cards.h"

#include "localisation/localisation.h"
#include "session/game_connection.h"
#include "session/session_state.h"
#include "ui/fitting_scale.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "ui/layers.h"
#include "ui/text_drawing.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <imgui.h>
#include <string>

namespace {

// The card's width and its height at the least; a longer reason makes it
// taller, up to the window's height. A window smaller than that at scale 1
// (the fitting scale goes no lower) narrows and shortens the card to fit it.
constexpr ImVec2 kDisconnectedCard {420.0f, 214.0f};
constexpr float kTitleSize = 22.0f;
constexpr float kButtonHeight = 44.0f;
// From the buttons' top to the card's bottom edge.
constexpr float kButtonsBottom = 66.0f;
// The Loading card's spinner and lines, with a margin around them.
constexpr ImVec2 kLoadingRoom {300.0f, 220.0f};

struct CardLayout {
    ImVec2 card;
    float reasonHeight = 0.0f;
};

// The card's size for `reason` at the scale `u` it is drawn at, with the
// current font and style, and the room left for the reason: a line of it
// at the least, since a child region of no height would fill the card.
CardLayout layOutCard(const std::string& reason, float u)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const ImVec2 room {display.x - 2.0f * kCardMargin * u, display.y - 2.0f * kCardMargin * u};
    CardLayout layout;
    // Room for the padding and two buttons of a few pixels.
    float narrowest = 2.0f * kCenteredCardPadding.x * u + style.ItemSpacing.x + 8.0f;
    layout.card.x = std::max(std::min(kDisconnectedCard.x * u, room.x), narrowest);

    ImGui::PushFont(interfaceState.boldFont, kTitleSize);
    float titleHeight = ImGui::GetTextLineHeightWithSpacing();
    ImGui::PopFont();
    // A pixel short of the card's content width: the library places the
    // card on whole pixels, which may take a fraction off the width it wraps at.
    float wrapWidth = layout.card.x - 2.0f * kCenteredCardPadding.x * u - 1.0f;
    float textHeight =
        ImGui::CalcTextSize(reason.c_str(), reason.c_str() + reason.size(), false, wrapWidth).y;
    // Above the reason: the padding and the title; below it: a gap, the
    // buttons and the padding under them.
    float above = kCenteredCardPadding.y * u + titleHeight;
    float below = style.ItemSpacing.y + kButtonsBottom * u;
    float least = std::max(std::min(kDisconnectedCard.y * u, room.y), above + ImGui::GetTextLineHeight() + below);
    float tallest = std::max(least, room.y);

    layout.card.y = std::clamp(above + textHeight + below, least, tallest);
    layout.reasonHeight = layout.card.y - above - below;
    return layout;
}

void reconnect()
{
    std::string error;
    if (connectToGameServer(error))
        sessionState.disconnectMessage.clear(); // the next full world state replaces the old one
    else
        sessionState.disconnectMessage = error;
}

// Leaving a game closes the client, as the pause menu's "Leave" does.
void quit()
{
    closeGameConnection();
    if (GLFWwindow* window = glfwGetCurrentContext())
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}

}

void drawLoadingCard(float uiScale)
{
    // The way out of a join that hangs before the game's own limit.
    if (keyPressCount(ImGuiKey_Escape) > 0) {
        quit();
        return;
    }
    // The spinner and its three lines, smaller in a small window.
    FittingScale scale(kLoadingRoom, uiScale);
    const float u = scale.value;
    if (beginFullscreenWindow("Loading", false, 1.0f)) {
        drawBackdrop();
        ImVec2 display = ImGui::GetIO().DisplaySize;
        ImVec2 c {display.x * 0.5f, display.y * 0.5f - 20.0f * u};
        float t = static_cast<float>(ImGui::GetTime());
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        drawList->AddCircle(c, 22.0f * u, IM_COL32(255, 255, 255, 0x19), 48, 4.0f * u);
        float start = 5.0f * t;
        drawList->PathArcTo(c, 22.0f * u, start, start + 1.8f + 0.8f * std::sin(2.0f * t), 32);
        drawList->PathStroke(ImGui::GetColorU32(palette::accent), 4.0f * u);

        ImGui::SetCursorPosY(c.y + 40.0f * u);
        centeredText("Joining game", true, 20.0f);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
        centeredText("Connecting to the server...", false, 0.0f);
        centeredText("Press Esc to leave", false, 0.0f);
        ImGui::PopStyleColor();
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

void drawDisconnectedCard(float uiScale)
{
    // A window too small for the card at the interface scale draws it
    // smaller: its buttons stay inside the window.
    FittingScale scale({kDisconnectedCard.x + 2 * kCardMargin, kDisconnectedCard.y + 2 * kCardMargin}, uiScale);
    const float u = scale.value;
    if (beginFullscreenWindow("Disconnected", true, 1.0f)) {
        dimBackground(0.65f);
        std::string reason = translate(sessionState.disconnectMessage);
        CardLayout layout = layOutCard(reason, u);
        beginCenteredCard("DisconnectedCard", layout.card, 0.0f, u);
        centeredText("Disconnected", true, kTitleSize);

        // The reason has a region of its own: what the card has no room for
        // scrolls there, and nothing of it runs under the buttons.
        ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
        ImGui::BeginChild("Reason", {0.0f, layout.reasonHeight}, ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(reason.c_str(), reason.c_str() + reason.size());
        ImGui::PopTextWrapPos();
        ImGui::EndChild();
        ImGui::PopStyleColor();

        ImGui::SetCursorPosY(ImGui::GetWindowHeight() - kButtonsBottom * u);
        ImVec2 buttonSize {(ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f,
                           kButtonHeight * u};
        bool quitPressed = colorButton("Quit", buttonSize, palette::ghost);
        ImGui::SameLine(0.0f, -1.0f);
        bool reconnectPressed = colorButton("Reconnect", buttonSize, palette::accent);
        if (reconnectPressed)
            reconnect();
        else if (quitPressed)
            quit();
        ImGui::EndChild();
    }
    ImGui::End();
    ImGui::PopStyleVar();
}
