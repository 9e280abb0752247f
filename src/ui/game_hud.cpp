/*
 * Runs the in-game HUD each frame. When a connection card is due, only that card is drawn.
 * Otherwise it handles HUD keys and game input and draws the script GUIs, then draws the dock,
 * health bar, hotbar, chat and player list inside one FittingScale. The pause menu and player card
 * are drawn after that scale has ended, so they use the full interface scale. The chat and
 * player-list flags that this file toggles in interfaceState decide, in the same function, whether
 * those panels are drawn.
 */
#include "session/session_state.h"
#include "ui/chat_hud.h"
#include "ui/connection_cards.h"
#include "ui/fitting_scale.h"
#include "ui/game_input.h"
#include "ui/health_bar.h"
#include "ui/hotbar.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/screens.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <imgui.h>

namespace {

void handleHudKeys()
{
    // While a text field is focused or the pause menu is open, Tab and Enter are left alone
    // instead of toggling the HUD.
    if (ImGui::GetIO().WantTextInput || interfaceState.pauseMenuOpen)
        return;
    if (ImGui::IsKeyPressed(ImGuiKey_Tab, false))
        interfaceState.playerListVisible = !interfaceState.playerListVisible;
    // Either Enter key opens chat, with key repeat off, so holding the key opens it only once.
    for (ImGuiKey key : {ImGuiKey_Enter, ImGuiKey_KeypadEnter}) {
        if (ImGui::IsKeyPressed(key, false))
            openChatFromKey(key);
    }
}

// The round buttons hanging from the top edge: menu, chat and players, at
// the scale the layout leaves them.
void drawDock(float uiScale)
{
    HudLayout layout = currentHudLayout(uiScale);
    const float u = layout.dockScale;
    ImGui::SetNextWindowPos(layout.dock.min, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::card);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {6.0f * u, 6.0f * u});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f * u, 0.0f});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 26.0f * u);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    if (ImGui::Begin("Dock", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                         ImGuiWindowFlags_NoNavFocus)) {
        if (iconButton("Menu", IconKind::Menu, interfaceState.pauseMenuOpen, u)) {
            // Toggling the menu also clears any pending leave confirmation, so the menu opens
            // without a leftover leave prompt.
            interfaceState.leaveConfirmOpen = false;
            interfaceState.pauseMenuOpen = !interfaceState.pauseMenuOpen;
        }
        // A spacing of -1 keeps the style's item spacing, which is pushed above as 4 units.
        ImGui::SameLine(0.0f, -1.0f);
        if (iconButton("Chat", IconKind::Chat, interfaceState.chatVisible, u))
            interfaceState.chatVisible = !interfaceState.chatVisible;
        ImGui::SameLine(0.0f, -1.0f);
        if (iconButton("Players", IconKind::Players, interfaceState.playerListVisible, u))
            interfaceState.playerListVisible = !interfaceState.playerListVisible;
    }
    ImGui::End();
    ImGui::PopStyleVar(4);
    ImGui::PopStyleColor();
}

}

void drawGameHud(float uiScale)
{
    // A game end closes the pause menu and clears its flag, so the close happens once for each
    // end.
    if (sessionState.gameEnded) {
        interfaceState.pauseMenuOpen = false;
        sessionState.gameEnded = false;
    }
    if (sessionState.appState != AppState::InGame)
        return;
    switch (gameCardShown()) {
    case GameCard::Disconnected: drawDisconnectedCard(uiScale); return;
    case GameCard::Loading: drawLoadingCard(uiScale); return;
    case GameCard::None: break;
    }
    handleHudKeys();
    handleGameInput(uiScale);
    drawScriptGui(uiScale);
    {
        // A window too small for the HUD at the interface scale draws it
        // smaller.
        FittingScale scale(kHudRoom, uiScale);
        const float u = scale.value;
        drawDock(u);
        drawHealthBar(u);
        drawHotbar(u);
        if (interfaceState.chatVisible)
            drawChatHud(u);
        if (sessionState.connection.connected && interfaceState.playerListVisible)
            drawPlayerList(u);
    }
    drawPauseMenu(uiScale);
    drawPlayerCard(uiScale);
}
