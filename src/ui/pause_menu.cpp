// The pause menu: its keys and actions, the panel with its sidebar and the
// leave confirmation, and the tabs.
//
// [SECTION] Keys and actions
// [SECTION] Panel
// [SECTION] Menu
// [SECTION] Tabs

#include "localisation/localisation_state.h"
#include "ui/pause_menu.h"

#include "graphics/graphics_state.h"
#include "localisation/localisation.h"
#include "platform/log_lines.h"
#include "session/game_connection.h"
#include "session/local_player_name.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/avatar_initial.h"
#include "ui/fitted_text.h"
#include "ui/fitting_scale.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "ui/name_colour.h"
#include "ui/player_list.h"
#include "ui/text_drawing.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "web/runtime_environment.h"
#include "world/character.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <cmath>
#include <imgui.h>

namespace {

// The menu's sizes, in units: its usual look, and the compact one a window
// too small for that at scale 1 gets (a narrower sidebar of shorter
// entries, less padding, shorter player rows without "View").
struct MenuLook {
    // The display that holds the sidebar beside a page wide enough for a
    // player row, and the sidebar's entries one below the other.
    ImVec2 room;
    // Upper bound on the panel's size in units; drawPanel shrinks each side to the display minus
    // twice the margin.
    ImVec2 panel;  // at most
    float margin = 0.0f;
    float sidebar = 0.0f;
    ImVec2 sidebarPadding;
    ImVec2 contentPadding;
    float titleSize = 0.0f;
    float entry = 0.0f; // a sidebar entry's height
    float entrySpacing = 0.0f;
    float titleGap = 0.0f; // under the sidebar's title, besides the spacing
    float playerRow = 0.0f;
    float avatar = 0.0f;
    bool viewHint = true;
};
// Fields in declaration order. At scale 1 on a 1280×720 display the usual panel is min(1280−32,
// 700) = 700 wide and min(720−32, 440) = 440 high.
constexpr MenuLook kUsualMenu {{600.0f, 380.0f}, {700.0f, 440.0f}, 16.0f, 200.0f, {14.0f, 18.0f}, {26.0f, 22.0f},
                               22.0f, 40.0f, 4.0f, 18.0f, 50.0f, 32.0f, true};
// Shares the usual panel cap but has a 6-unit margin. Its viewHint is false, so drawPanel asks
// drawPlayersTab for compact rows.
constexpr MenuLook kCompactMenu {{300.0f, 234.0f}, {700.0f, 440.0f}, 6.0f, 128.0f, {8.0f, 10.0f}, {12.0f, 10.0f},
                                 18.0f, 28.0f, 2.0f, 2.0f, 38.0f, 26.0f, false};
// Right-clicking the slider resets to this value; the slider keeps the value within the min and
// max below.
constexpr float kDefaultSensitivity = 0.1f;
constexpr float kMinSensitivity = 0.025f;
constexpr float kMaxSensitivity = 0.5f;

struct ControlsRow {
    const char* action;
    const char* keys;
};

// Both columns pass through translate before they are drawn; drawControlsHelp right-aligns the
// keys when a row fits on one line.
constexpr ControlsRow kControlsRows[] = {
    {"Move", "W A S D"},
    {"Jump", "Space"},
    {"Rotate camera", "Hold right mouse"},
    {"Zoom", "Mouse wheel"},
    {"Chat", "Enter"},
    {"Player list", "Tab"},
    {"Pause menu", "Esc"},
};

// The sidebar's entries are in the player's language; the content's title
// above the page stays in English in every language.
const char* const kPageTitles[] = {"Players", "Settings", "Controls"};

//-----------------------------------------------------------------------------
// [SECTION] Keys and actions
//-----------------------------------------------------------------------------

void closeMenu()
{
    // Clears both flags so that reopening the menu shows the panel, not a leftover leave
    // confirmation.
    interfaceState.pauseMenuOpen = false;
    interfaceState.leaveConfirmOpen = false;
}

// The frame loop ends once the window is asked to close.
void leaveGame()
{
    // The connection is closed first. When no GLFW context is current, only the connection closes.
    closeGameConnection();
    if (GLFWwindow* window = glfwGetCurrentContext())
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}

void handleKeys()
{
    // While a text field takes typing, Escape and Enter belong to it and the menu ignores both.
    if (ImGui::GetIO().WantTextInput)
        return;
    // Escape backs out one layer at a time, in order: an open player card, then a closed menu
    // (which opens), then the leave confirmation, then the menu itself. For example, with a card
    // open and the menu closed, one press closes only the card.
    if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        // A non-negative playerId means a card is showing; drawPlayerCard draws nothing below 0.
        if (sessionState.playerCard.playerId >= 0) {
            closePlayerCard();
        } else if (!interfaceState.pauseMenuOpen) {
            interfaceState.pauseMenuOpen = true;
            interfaceState.leaveConfirmOpen = false;
        } else if (interfaceState.leaveConfirmOpen) {
            interfaceState.leaveConfirmOpen = false;
        } else {
            interfaceState.pauseMenuOpen = false;
        }
        return;
    }
    // Enter confirms leaving only while the confirmation is on screen.
    if (interfaceState.pauseMenuOpen && interfaceState.leaveConfirmOpen &&
        (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
        leaveGame();
}

//-----------------------------------------------------------------------------
// [SECTION] Panel
//-----------------------------------------------------------------------------

// Returns whether "Leave" was pressed.
bool drawLeaveConfirmation(const MenuLook& look, float uiScale, float slide)
{
    // As wide as the window lets it be.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Example: at scale 1 on a 360-wide display with the compact 6-unit margin, the card is
    // min(400, 348) = 348 wide.
    float cardWidth = std::min(400 * uiScale, display.x - 2 * look.margin * uiScale);
    beginCenteredCard("LeaveConfirm", ImVec2(cardWidth, 206 * uiScale), slide, uiScale);
    centeredText("Leave this game?", true, 22);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
    centeredText("You will be disconnected and the", false, 0);
    centeredText("client will close.", false, 0);
    ImGui::PopStyleColor();
    // Puts the 44-unit buttons 66 units above the card's bottom, leaving 22 units below them.
    ImGui::SetCursorPosY(ImGui::GetWindowHeight() - 66 * uiScale);
    // Each button takes half of the row minus one item spacing, so the two buttons plus the
    // SameLine gap fill the row.
    float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    bool stay = colorButton("Stay", ImVec2(width, 44 * uiScale), palette::ghost);
    ImGui::SameLine();
    bool leave = colorButton("Leave", ImVec2(width, 44 * uiScale), palette::danger);
    // When both buttons report a press, Leave wins: the confirmation stays open and true is
    // returned.
    if (stay && !leave)
        interfaceState.leaveConfirmOpen = false;
    // Ends the child that beginCenteredCard began.
    ImGui::EndChild();
    return leave;
}

// Returns whether "Respawn" was pressed.
bool drawSidebar(const MenuLook& look, float uiScale, float panelHeight)
{
    // Scrolls when the panel is too short for every entry.
    ImGui::BeginChild("MenuSidebar",
                      ImVec2((look.sidebar - 2 * look.sidebarPadding.x) * uiScale,
                             panelHeight - 2 * look.sidebarPadding.y * uiScale),
                      ImGuiChildFlags_None);
    // The entry spacing applies to every sidebar item and is popped just before the child ends.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, look.entrySpacing * uiScale));
    ImGui::PushFont(interfaceState.boldFont, look.titleSize);
    ImGui::SetCursorPosX(16 * uiScale);
    fittedTextLine(translate("Paused"));
    ImGui::PopFont();
    ImGui::Dummy(ImVec2(0, look.titleGap * uiScale));
    // Kept in units; sidebarButton is given uiScale to size it.
    const float entry = look.entry;
    if (sidebarButton("Resume", false, palette::accent, uiScale, entry))
        closeMenu();
    // Page indices 0 to 2 match kPageTitles and pauseMenuPage; the entry of the current page draws
    // as selected.
    for (int page = 0; page < 3; ++page)
        if (sidebarButton(kPageTitles[page], interfaceState.pauseMenuPage == page, palette::white, uiScale, entry))
            interfaceState.pauseMenuPage = page;
    // Respawn is returned rather than acted on here, so drawPauseMenu handles it after its window
    // has ended.
    bool respawn = sidebarButton("Respawn", false, palette::white, uiScale, entry);
    // At the bottom, or right below the others when they reach it.
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), ImGui::GetWindowHeight() - entry * uiScale));
    if (sidebarButton("Leave game", false, palette::danger, uiScale, entry))
        interfaceState.leaveConfirmOpen = true;
    ImGui::PopStyleVar();
    ImGui::EndChild();
    return respawn;
}

// Returns whether "Respawn" was pressed.
bool drawPanel(const MenuLook& look, float uiScale, float slide)
{
    // Each side is capped by look.panel and by the display minus the margins, so the panel never
    // runs past the window.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    float width = std::min(display.x - 2 * look.margin * uiScale, look.panel.x * uiScale);
    float height = std::min(display.y - 2 * look.margin * uiScale, look.panel.y * uiScale);
    const float sidebar = look.sidebar * uiScale;
    // Centred on the display; slide pushes it down while the fade-in runs, and is 0 once the
    // animation reaches 1.
    ImVec2 topLeft((display.x - width) / 2, (display.y - height) / 2 + slide);
    float rounding = 18 * uiScale;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 bottomRight(topLeft.x + width, topLeft.y + height);
    drawList->AddRectFilled(topLeft, bottomRight, ImGui::GetColorU32(palette::window), rounding);
    // The sidebar strip is drawn over the window fill with only its left corners rounded, so it
    // meets the content area squarely.
    drawList->AddRectFilled(topLeft, ImVec2(topLeft.x + sidebar, topLeft.y + height),
        ImGui::GetColorU32(palette::sidebar), rounding, ImDrawFlags_RoundCornersLeft);
    drawList->AddRect(topLeft, bottomRight, ImGui::GetColorU32(palette::border), rounding, 1.0f);

    // The sidebar child starts inside the strip by its padding. drawSidebar subtracts the padding
    // on both sides, so the child ends inside the strip.
    ImGui::SetCursorScreenPos(
        ImVec2(topLeft.x + look.sidebarPadding.x * uiScale, topLeft.y + look.sidebarPadding.y * uiScale));
    bool respawn = drawSidebar(look, uiScale, height);

    const ImVec2 padding(look.contentPadding.x * uiScale, look.contentPadding.y * uiScale);
    ImGui::SetCursorScreenPos(ImVec2(topLeft.x + sidebar + padding.x, topLeft.y + padding.y));
    // The content child takes the panel's width minus the sidebar and the padding on both sides.
    ImGui::BeginChild("MenuContent", ImVec2(width - sidebar - 2 * padding.x, height - 2 * padding.y));
    // The clamp keeps the index into kPageTitles within 0 to 2 whatever value pauseMenuPage holds.
    int page = std::clamp(interfaceState.pauseMenuPage, 0, 2);
    ImGui::PushFont(interfaceState.boldFont, look.titleSize);
    fittedTextLine(kPageTitles[page]);
    ImGui::PopFont();
    ImGui::Spacing();
    // A look without the View hint asks for compact player rows.
    if (page == 0)
        drawPlayersTab(uiScale, !look.viewHint);
    else if (page == 1)
        drawSettings(uiScale);
    else
        drawControlsHelp();
    ImGui::EndChild();
    return respawn;
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Menu
//-----------------------------------------------------------------------------

void drawPauseMenu(float uiScale)
{
    // Keys are read before the animation, so a menu opened this frame starts fading in within the
    // same frame.
    handleKeys();

    float target = interfaceState.pauseMenuOpen ? 1.0f : 0.0f;
    // Eases the fade value toward 1 while open and toward 0 while closed, at rate 16 using this
    // frame's delta time.
    interfaceState.pauseMenuAnim = followTarget(interfaceState.pauseMenuAnim, target, 16.0f, ImGui::GetIO().DeltaTime);
    // Once closed and faded below 0.01, the value snaps to 0 and nothing is drawn, which also
    // skips the End and pop below.
    if (!interfaceState.pauseMenuOpen && interfaceState.pauseMenuAnim < 0.01f) {
        interfaceState.pauseMenuAnim = 0.0f;
        return;
    }

    bool respawn = false;
    bool leave = false;
    {
        // A window too small for the menu at the interface scale draws it
        // smaller, so that the sidebar keeps its width beside a usable page;
        // one too small for that at scale 1 gets the compact look.
        FittingScale scale(kUsualMenu.room, kCompactMenu.room, uiScale);
        // From here every size uses u, the fitted scale, rather than uiScale; in the compact look
        // the sizes also come from kCompactMenu.
        const MenuLook& look = scale.compact ? kCompactMenu : kUsualMenu;
        const float u = scale.value;
        // Passes the open flag as acceptMouse and the fade value as the window's alpha.
        if (beginFullscreenWindow("GameMenu", interfaceState.pauseMenuOpen, interfaceState.pauseMenuAnim)) {
            if (interfaceState.pauseMenuOpen)
                dimBackground(0.6f);
            // Example: at fade 0.5 and u = 1 the panel sits 10 pixels below its resting place.
            float slide = 20 * u * (1.0f - interfaceState.pauseMenuAnim);
            if (interfaceState.leaveConfirmOpen)
                leave = drawLeaveConfirmation(look, u, slide);
            else
                respawn = drawPanel(look, u, slide);
        }
        // Runs whether or not the window began, matching beginFullscreenWindow's rule that the
        // caller ends the window and pops the one style value it left pushed.
        ImGui::End();
        ImGui::PopStyleVar();
    }

    // Acted on after the window has ended. Without a local character the menu still closes.
    if (respawn) {
        if (sessionState.localCharacter)
            sessionState.localCharacter->respawn();
        closeMenu();
    }
    if (leave)
        leaveGame();
}

//-----------------------------------------------------------------------------
// [SECTION] Tabs
//-----------------------------------------------------------------------------

void drawPlayersTab(float uiScale, bool compact)
{
    // Row and avatar sizes follow the look picked by the compact flag, scaled by uiScale.
    const MenuLook& look = compact ? kCompactMenu : kUsualMenu;
    const float rowHeight = look.playerRow * uiScale;
    const float avatar = look.avatar * uiScale;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    // Falls back to the current font until a bold one is installed.
    ImFont* bold = (interfaceState.boldFont ? interfaceState.boldFont : ImGui::GetFont());
    const float nameSize = 16 * ImGui::GetStyle().FontScaleMain;
    for (int id : playerListIds()) {
        std::string name = listedPlayerName(id);
        ImVec2 row = ImGui::GetCursorScreenPos();
        // Scoping by player id gives every row's "player" button its own ID. The pop comes after
        // animatedValue, which keys its state on that last item.
        ImGui::PushID(id);
        // The whole row is the button: a click closes the menu, then opens that player's card.
        if (ImGui::InvisibleButton("player", ImVec2(ImGui::GetContentRegionAvail().x, rowHeight))) {
            closeMenu();
            openPlayerCard(id);
        }
        // Eases 0 to 1 while hovered. It brightens the row background from alpha 0.04 to 0.09 and
        // the View hint from 0.3 to 0.6.
        float hover = animatedValue(ImGui::IsItemHovered(), 16, 0);
        ImGui::PopID();
        ImVec2 rowEnd = ImGui::GetItemRectMax();
        drawList->AddRectFilled(row, rowEnd, ImGui::GetColorU32(ImVec4(1, 1, 1, 0.04f + 0.05f * hover)), 12 * uiScale);

        // The avatar square sits 10 units from the row's left edge and is centred vertically: a
        // 50-unit row with a 32-unit avatar leaves 9 units above it.
        ImVec2 square(row.x + 10 * uiScale, row.y + (rowHeight - avatar) / 2);
        drawList->AddRectFilled(square, ImVec2(square.x + avatar, square.y + avatar), colorFromName(name), 9 * uiScale);
        std::string initial = avatarInitial(name);
        // The initial is measured in the bold font at the name size so it can be centred in the
        // square.
        ImVec2 initialSize = bold->CalcTextSizeA(nameSize, FLT_MAX, 0.0f, initial.c_str());
        drawList->AddText(bold, nameSize,
            ImVec2(square.x + (avatar - initialSize.x) / 2, square.y + (avatar - initialSize.y) / 2),
            ImGui::GetColorU32(palette::darkOnAccent), initial.c_str());

        // "View" keeps its place at the right; the name (and "You") fit
        // the room left of it.
        float nameRight = rowEnd.x - 12 * uiScale;
        if (look.viewHint) {
            std::string view = translate("View");
            ImVec2 viewSize = ImGui::CalcTextSize(view.c_str());
            ImVec2 viewPos(rowEnd.x - 14 * uiScale - viewSize.x, row.y + (rowHeight - viewSize.y) / 2);
            drawList->AddText(viewPos,
                ImGui::GetColorU32(ImVec4(0.78f, 0.84f, 0.94f, (0.5f + 0.5f * hover) * 0.6f)), view.c_str());
            // Records the hint's placement with the room it had, which ends 14 units short of the
            // row's right edge.
            notePlacedText(view, viewPos, viewSize, viewPos, ImVec2(rowEnd.x - 14 * uiScale, rowEnd.y));
            // The name's room stops 12 units left of View. Without the hint it stops 12 units
            // short of the row's end.
            nameRight = viewPos.x - 12 * uiScale;
        }

        const bool local = id == sessionState.connection.localPlayerId;
        std::string you = local ? translate("You") : std::string();
        // For the local player, reserves the width of "You" plus an 8-unit gap out of the name's
        // room.
        float youRoom = local ? bold->CalcTextSizeA(nameSize, FLT_MAX, 0.0f, you.c_str()).x + 8 * uiScale : 0.0f;
        ImVec2 roomMin(square.x + avatar + 12 * uiScale, row.y);
        ImVec2 roomMax(nameRight, rowEnd.y);
        // fitText shrinks or cuts the name to that width; fitted.size is the font size actually
        // used, and the name is centred vertically with it.
        FittedText fitted = fitText(bold, nameSize, name, roomMax.x - roomMin.x - youRoom);
        ImVec2 namePos(roomMin.x, row.y + (rowHeight - fitted.size) / 2);
        drawList->AddText(bold, fitted.size, namePos, ImGui::GetColorU32(palette::white), fitted.text.c_str());
        notePlacedText(fitted.text, namePos, fitted.extent, roomMin, roomMax);
        // When the name was cut, hovering the row shows the whole name.
        if (fitted.cut)
            wholeTextTooltip(name);
        if (local) {
            // A name cut to its smallest leaves "You" less than it needs:
            // it never reaches into "View".
            float youLeft = namePos.x + fitted.extent.x + 8 * uiScale;
            // "You" is fitted to whatever is left between the drawn name and the room's right
            // edge.
            FittedText youFitted = fitText(bold, nameSize, you, roomMax.x - youLeft);
            ImVec2 youPos(youLeft, row.y + (rowHeight - youFitted.size) / 2);
            drawList->AddText(bold, youFitted.size, youPos, ImGui::GetColorU32(palette::accent),
                youFitted.text.c_str());
            notePlacedText(youFitted.text, youPos, youFitted.extent, roomMin, roomMax);
        }
    }
}

void drawSettings(float uiScale)
{
    ImGui::TextDisabled("%s", translate("CONTROLS").c_str());
    // Example: a 300-wide content area at scale 1 gives min(150, 220) = 150.
    float controlWidth = std::min(ImGui::GetContentRegionAvail().x * 0.5f, 220 * uiScale);
    float rowHeight = ImGui::GetFrameHeight();
    settingsRowLabel("Camera sensitivity", nullptr, controlWidth, rowHeight);
    ImGui::SetNextItemWidth(controlWidth);
    float& sensitivity = interfaceState.cameraSensitivity;
    // Edits the interface value in place and copies it to the camera only on frames when it
    // changes.
    if (ImGui::SliderFloat("##mouseSensitivity", &sensitivity, kMinSensitivity, kMaxSensitivity, "%.3f")) {
        // Ctrl+click typing can leave the slider's range.
        sensitivity = std::clamp(sensitivity, kMinSensitivity, kMaxSensitivity);
        graphicsState.mainCamera.mouseSensitivity = interfaceState.cameraSensitivity;
    }
    // A right-click resets both the stored value and the camera's value to the default.
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        interfaceState.cameraSensitivity = kDefaultSensitivity;
        graphicsState.mainCamera.mouseSensitivity = kDefaultSensitivity;
    }
    ImGui::SetItemTooltip("%s", translate("Right-click to reset").c_str());

    ImGui::Spacing();
    ImGui::TextDisabled("%s", translate("INTERFACE").c_str());
    struct Toggle {
        const char* label;
        const char* hint;
        const char* id;
        bool* value;
    };
    // Each entry points at an interfaceState flag that toggleSwitch flips in place; the hint is
    // the key shown beside the label.
    const Toggle toggles[] = {
        {"Chat", "Enter", "##showChat", &interfaceState.chatVisible},
        {"Player list", "Tab", "##showPlayers", &interfaceState.playerListVisible},
        {"Performance stats", "F3", "##showDebug", &interfaceState.debugOverlayVisible},
    };
    for (const Toggle& toggle : toggles) {
        settingsRowLabel(toggle.label, toggle.hint, 44 * uiScale, 24 * uiScale);
        toggleSwitch(toggle.id, toggle.value, uiScale);
    }

    settingsRowLabel("Language", nullptr, 120 * uiScale, ImGui::GetFrameHeight());
    // The button shows the current language. The "##language" suffix keeps the same ImGui ID under
    // both labels.
    const char* language = localisationState.englishUi ? "English##language" : "Tiếng Việt##language";
    if (colorButton(language, ImVec2(120 * uiScale, ImGui::GetFrameHeight()), palette::ghost)) {
        localisationState.englishUi = !localisationState.englishUi;
        // An unwritable file keeps the choice for this run only.
        std::string error;
        // On failure the new choice still applies for this run; the error text is logged.
        if (!writeLanguageFile(runtimeFile(kLanguageFile), localisationState.englishUi, error))
            logLine("WARNING: The language was not saved: ", error);
    }
}

void drawControlsHelp()
{
    for (const ControlsRow& row : kControlsRows) {
        std::string action = translate(row.action);
        std::string keys = translate(row.keys);
        float keysWidth = ImGui::CalcTextSize(keys.c_str()).x;
        float actionWidth = ImGui::CalcTextSize(action.c_str()).x;
        // Puts action and keys on one line when both widths plus one spacing fit the content
        // width; otherwise drawing falls to the stacked layout.
        if (actionWidth + ImGui::GetStyle().ItemSpacing.x + keysWidth <= ImGui::GetContentRegionAvail().x) {
            ImVec2 start = ImGui::GetCursorScreenPos();
            // The action's room ends where the keys begin.
            ImVec2 roomMax {start.x + ImGui::GetContentRegionAvail().x - keysWidth, start.y + ImGui::GetTextLineHeight()};
            ImGui::TextUnformatted(action.c_str());
            // The action keeps clear of its keys.
            notePlacedText(action, start, ImGui::GetItemRectSize(), start, roomMax);
            ImGui::SameLine();
            // Moves the cursor so that the keys end flush with the content's right edge.
            ImGui::SetCursorPosX(ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX() - keysWidth);
            ImGui::TextDisabled("%s", keys.c_str());
        } else {
            // A narrow page: the keys under the action, each fitted.
            fittedTextLine(action);
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::Indent();
            fittedTextLine(keys);
            ImGui::Unindent();
            ImGui::PopStyleColor();
        }
    }
}
