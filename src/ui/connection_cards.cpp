#include "ui/connection_cards.h"

#include "localisation/localisation.h"
#include "session/game_connection.h"
#include "session/session_state.h"
#include "ui/fitting_scale.h"
#include "ui/key_edges.h"
#include "ui/layers.h"
#include "ui/text_drawing.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <GLFW/glfw3.h>
#include <cmath>
#include <imgui.h>
#include <string>

namespace {

constexpr ImVec2 kDisconnectedCard {420.0f, 214.0f};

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

void drawLoadingCard(float u)
{
    // The way out of a join that hangs before the game's own limit.
    if (keyPressCount(ImGuiKey_Escape) > 0) {
        quit();
        return;
    }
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
        beginCenteredCard("DisconnectedCard", {kDisconnectedCard.x * u, kDisconnectedCard.y * u}, 0.0f, u);
        centeredText("Disconnected", true, 22.0f);

        ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
        ImGui::PushTextWrapPos(ImGui::GetContentRegionAvail().x);
        std::string reason = translate(sessionState.disconnectMessage);
        ImGui::TextUnformatted(reason.c_str(), reason.c_str() + reason.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();

        ImGui::SetCursorPosY(ImGui::GetWindowHeight() - 66.0f * u);
        ImVec2 buttonSize {(ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f, 44.0f * u};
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
