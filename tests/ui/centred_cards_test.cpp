// The cards centred over a game (the disconnected card, a player's card, the
// leave confirmation) lie inside the window with every button whole and under
// the mouse, at every window size down to 320 x 240 and every interface scale
// up to 2; so do the Loading card's lines.

#include "headless_ui.h"

#include "localisation/localisation_state.h"
#include "platform/text_fields.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "ui/connection_cards.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"
#include "ui/player_card_view.h"
#include "ui/screens.h"
#include "web/web_state.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// One card under test: the ImGui window its contents end up in, how to set the state that shows
// it, and how to draw it at a given interface scale.
struct Card {
    const char* window; // the card's own child window
    std::function<void()> open;
    std::function<void(float)> draw;
    // Each button, at the part of the card's width it sits in.
    std::vector<std::pair<const char*, float>> buttons;
};

class CentredCardsTest : public GameUiTest {};

// Fails for each edge of the window's rectangle that lies outside the display area from (0, 0) to
// display.
void expectInside(const ImGuiWindow* window, ImVec2 display)
{
    EXPECT_GE(window->Pos.x, 0.0f);
    EXPECT_GE(window->Pos.y, 0.0f);
    EXPECT_LE(window->Pos.x + window->Size.x, display.x);
    EXPECT_LE(window->Pos.y + window->Size.y, display.y);
}

}

TEST_F(CentredCardsTest, EveryCardAndItsButtonsStayInsideTheWindowAtEverySizeAndScale)
{
    // The disconnect message adds 127 characters after its prefix, so the card has to hold a long
    // reason; the player card opens for player 2, the listed player who is not the local one.
    const std::vector<Card> cards {
        {"Disconnected/DisconnectedCard",
         [] { sessionState.disconnectMessage = "You were kicked from the game: " + std::string(127, 'w'); },
         drawDisconnectedCard,
         {{"Quit", 0.25f}, {"Reconnect", 0.75f}}},
        {"PlayerCard/PlayerCardBody", [] { openPlayerCard(2); }, drawPlayerCard,
         {{"Mute", 0.25f}, {"View profile", 0.75f}, {"CloseCard", 0.93f}}},
        {"GameMenu/LeaveConfirm",
         [] {
             // The leave confirmation is drawn by the pause menu, so both flags are raised.
             interfaceState.pauseMenuOpen = true;
             interfaceState.leaveConfirmOpen = true;
         },
         drawPauseMenu, {{"Stay", 0.25f}, {"Leave", 0.75f}}},
    };
    // Five display sizes, three scales and three cards make 45 runs, each starting from the state
    // the end of the loop body restores.
    for (ImVec2 display : {ImVec2(1024, 600), ImVec2(800, 600), ImVec2(640, 480), ImVec2(400, 300), ImVec2(320, 240)})
        for (float uiScale : {1.0f, 1.85f, 2.0f})
            for (const Card& card : cards) {
                SCOPED_TRACE(testing::Message() << card.window << " in " << display.x << "x" << display.y << " at "
                                                << uiScale);
                useClientLook(uiScale);
                io->DisplaySize = display;
                sessionState.connection.localPlayerId = 1;
                listPlayer(1, "Me");
                listPlayer(2, "Mai");
                card.open();
                auto draw = [&] { card.draw(uiScale); };
                // Thirty frames let sizes and positions that ImGui settles over several frames
                // reach their final values before anything is measured.
                for (int i = 0; i < 30; ++i)
                    frame(draw);

                ImGuiWindow* window = windowNamed(card.window);
                ASSERT_NE(window, nullptr);
                expectInside(window, display);
                // The probe column is Pos.x + Size.x * across: a card at x = 100 that is 400 wide
                // puts the Reconnect probe at 100 + 400 * 0.75 = 400, and the button passes when
                // its id turns up among the hovered rectangles.
                for (const auto& [label, across] : card.buttons) {
                    ImGuiID id = window->GetID(label);
                    std::map<ImGuiID, ImRect> found =
                        hoveredRects({id}, window->Pos.x + window->Size.x * across, 2.0f, draw);
                    EXPECT_EQ(found.count(id), 1u) << label << " is never under the mouse";
                }
                // Undoes everything open() and the setup changed, so the next card starts with
                // nothing open and no players listed.
                closePlayerCard();
                interfaceState.pauseMenuOpen = false;
                interfaceState.leaveConfirmOpen = false;
                sessionState.disconnectMessage.clear();
                sessionState.connection.playerList.clear();
            }
}

// The menu screens' dialogs, signed in and with an error shown (their
// tallest): whole, inside the window, nothing cut off at the bottom, down to
// a window of 320 x 240 (where they take their compact look). An
// error as long as the line holds (the website words some) scrolls in its
// own region where the window has no room for it.
TEST_F(CentredCardsTest, EveryMenuDialogIsWholeInsideTheWindowAtEverySizeAndScale)
{
    struct Dialog {
        const char* window;
        void (*draw)(float);
    };
    const Dialog dialogs[] = {
        {"PlayerAuth", drawSignInScreen},
        {"PlayerLogin", drawPasswordLogin},
        {"PlayMenu", drawPlayMenu},
    };
    std::string longest;
    // Grows the error ten bytes at a time while another ten still fit in errorText with its
    // terminator; for a 256-byte buffer it stops at 250 bytes, since 250 + 10 > 255.
    while (longest.size() + 10 <= sizeof(sessionState.errorText) - 1)
        longest += "Too long. ";
    // A short sentence and the longest error that fits, each through every size, scale and dialog;
    // 800 x 240 is a wide but very short window.
    for (const std::string& error : {std::string("The website login could not be verified."), longest})
        for (ImVec2 display : {ImVec2(1280, 720), ImVec2(1024, 600), ImVec2(800, 600), ImVec2(640, 480),
                               ImVec2(452, 432), ImVec2(400, 300), ImVec2(320, 240), ImVec2(800, 240)})
            for (float uiScale : {1.0f, 1.85f, 2.0f})
                for (const Dialog& dialog : dialogs) {
                    SCOPED_TRACE(testing::Message() << dialog.window << " in " << display.x << "x" << display.y
                                                    << " at " << uiScale << " with " << error.size()
                                                    << " bytes of error");
                    useClientLook(uiScale);
                    io->DisplaySize = display;
                    copyToBuffer(webState.authToken, "token");
                    copyToBuffer(webState.username, "Ann");
                    showErrorLine(error);
                    auto draw = [&] { dialog.draw(uiScale); };
                    for (int i = 0; i < 10; ++i)
                        frame(draw);
                    ImGuiWindow* window = windowNamed(dialog.window);
                    ASSERT_NE(window, nullptr);
                    expectInside(window, display);
                    // Less than a pixel: rounding.
                    EXPECT_LT(window->ScrollMax.y, 1.0f) << "the dialog's last rows are cut off";
                    // When the dialog has an active ErrorLine child window, that child must lie
                    // wholly inside the dialog and keep a positive height, so the scrolled error
                    // stays visible.
                    if (ImGuiWindow* region = windowNamed(std::string(window->Name) + "/ErrorLine")) {
                        if (region->Active) {
                            EXPECT_TRUE(window->Rect().Contains(region->Rect()));
                            EXPECT_GT(region->Size.y, 0.0f);
                        }
                    }
                }
}

TEST_F(CentredCardsTest, TheLoadingCardsLinesStayInsideTheWindow)
{
    // Three sizes, two scales and both languages make twelve runs.
    for (ImVec2 display : {ImVec2(1280, 720), ImVec2(640, 480), ImVec2(320, 240)})
        for (float uiScale : {1.0f, 1.85f})
            for (bool english : {true, false}) {
                SCOPED_TRACE(testing::Message() << display.x << "x" << display.y << " at " << uiScale
                                                << (english ? ", English" : ", Vietnamese"));
                useClientLook(uiScale);
                io->DisplaySize = display;
                localisationState.englishUi = english;
                sessionState.appState = AppState::InGame;
                for (int i = 0; i < 3; ++i)
                    frame([&] { drawLoadingCard(uiScale); });
                int lines = 0;
                for (const PlacedText& text : placedTexts()) {
                    ++lines;
                    EXPECT_GE(text.min.x, 0.0f) << text.text;
                    EXPECT_GE(text.min.y, 0.0f) << text.text;
                    EXPECT_LE(text.max.x, display.x) << text.text;
                    EXPECT_LE(text.max.y, display.y) << text.text;
                    // Each line must appear whole, not shortened with this marker.
                    EXPECT_EQ(text.text.find("\xE2\x80\xA6"), std::string::npos) << "cut short: " << text.text;
                }
                // Exactly three placed texts, so an extra or a missing line fails too.
                EXPECT_EQ(lines, 3);
            }
}
