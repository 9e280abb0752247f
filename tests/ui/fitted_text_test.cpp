// Every label fits the widget it is drawn on: the fitting rule itself, then
// every button of every screen, in both languages, at the smallest usual
// interface scale and a large one.

#include "headless_ui.h"

#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "platform/tcp_socket.h"
#include "platform/text_fields.h"
#include "session/player_card.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "ui/connection_cards.h"
#include "ui/fitted_text.h"
#include "ui/fonts.h"
#include "ui/interface_state.h"
#include "ui/screens.h"
#include "web/browser_sign_in.h"
#include "web/web_state.h"

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace {

// In a game with the pause menu open on `page`.
void pauseMenuAt(int page)
{
    // Only the game state and the pause-menu fields are set; nothing else changes.
    sessionState.appState = AppState::InGame;
    interfaceState.pauseMenuOpen = true;
    interfaceState.pauseMenuPage = page;
}

// Kept as bytes, so the size checks below count bytes, not characters.
const std::string kEllipsis = "\xE2\x80\xA6";

// Declared early, so the fixture can declare everyScreen returning a vector of it before the
// struct is defined.
struct Screen;

class FittedTextTest : public GameUiTest {
protected:
    // The local player 1 and player 2, a website member when userId > 0,
    // with a long name.
    static void listPlayersForCard(int userId)
    {
        // Player 1 is marked local; player 2 is a guest when userId is 0.
        sessionState.connection.localPlayerId = 1;
        listPlayer(1, "Me", 7);
        listPlayer(2, "Nguyễn Phương Thảo", userId);
    }
    static std::function<void()> cardOf(int userId, bool signedIn, std::function<void(PlayerCardState&)> change);
    static std::vector<Screen> everyScreen();
    static void resetScreenState()
    {
        resetSessionState();
        // A screen case pretends to wait on a listener it never opened.
        webState.signInServer.listenSocket.release();
        resetWebState();
        resetInterfaceState();
    }
};

TEST_F(FittedTextTest, FitsWholeShrinksALittleOrCutsAfterAWholeCharacter)
{
    useClientLook(1.0f);
    // Every width measured in this test depends on this font.
    ASSERT_NE(interfaceState.boldFont, nullptr) << "DejaVu Sans Bold (fonts-dejavu-core)";
    ImFont* font = interfaceState.boldFont;
    const std::string label = "Không kết bạn được với khách";
    // Measures the text on one line, without wrapping, at the given size.
    auto width = [&](float size, const std::string& text) {
        return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str(), text.c_str() + text.size()).x;
    };
    const float full = width(17.0f, label);

    // One pixel more than the full width keeps the label whole at full size.
    FittedText roomy = fitText(font, 17.0f, label, full + 1.0f);
    EXPECT_EQ(roomy.text, label);
    EXPECT_EQ(roomy.size, 17.0f);
    EXPECT_FALSE(roomy.cut);

    // Room of 85% of the full width is met by shrinking alone: the size lands between 17 *
    // kSmallestTextScale and 17, and nothing is cut.
    FittedText tight = fitText(font, 17.0f, label, full * 0.85f);
    EXPECT_EQ(tight.text, label);
    EXPECT_LT(tight.size, 17.0f);
    EXPECT_GE(tight.size, 17.0f * kSmallestTextScale);
    EXPECT_LE(tight.extent.x, full * 0.85f);
    EXPECT_FALSE(tight.cut);

    // Half, 30% and 20 pixels are too tight even at the smallest size. The size drops all the way
    // to the floor and the text is then cut.
    for (float room : {full * 0.5f, full * 0.3f, 20.0f}) {
        SCOPED_TRACE(room);
        FittedText cut = fitText(font, 17.0f, label, room);
        EXPECT_TRUE(cut.cut);
        EXPECT_EQ(cut.size, 17.0f * kSmallestTextScale);
        EXPECT_LE(cut.extent.x, room);
        ASSERT_GE(cut.text.size(), kEllipsis.size());
        // What remains after removing the trailing ellipsis must be an exact prefix of the label.
        std::string start = cut.text.substr(0, cut.text.size() - kEllipsis.size());
        EXPECT_EQ(cut.text.substr(start.size()), kEllipsis);
        EXPECT_EQ(label.compare(0, start.size(), start), 0) << cut.text;
        // Never half a letter, never a blank before the ellipsis.
        if (!start.empty()) {
            EXPECT_NE(start.back(), ' ');
            // The label byte just after the kept prefix must not be a UTF-8 continuation byte
            // (10xxxxxx), so the cut falls between whole characters.
            EXPECT_NE(static_cast<unsigned char>(label[start.size()]) & 0xC0, 0x80) << cut.text;
        }
    }
    // With no room at all, only the ellipsis is left.
    EXPECT_EQ(fitText(font, 17.0f, label, 0.0f).text, kEllipsis);
}

// A line break ends what a line shows, and a text of any length is fitted
// as the start of it the line can show: a megabyte the same as its first
// hundred bytes.
TEST_F(FittedTextTest, ALineBreakOrAnyLengthCutsTheLineWhereItStopsShowing)
{
    useClientLook(1.0f);
    ImFont* font = interfaceState.boldFont;
    ASSERT_NE(font, nullptr);
    // The room of 400 fits the whole first line, yet the break still cuts it. The size stays 17,
    // and the extent is a single line tall.
    FittedText broken = fitText(font, 17.0f, "First line\nSecond line", 400.0f);
    EXPECT_EQ(broken.text, "First line" + kEllipsis);
    EXPECT_EQ(broken.size, 17.0f);
    EXPECT_TRUE(broken.cut);
    EXPECT_LE(broken.extent.y, 17.0f);
    // A break at the very start leaves nothing before the ellipsis.
    EXPECT_EQ(fitText(font, 17.0f, "\nline", 400.0f).text, kEllipsis);

    std::string huge;
    // Repeated until it reaches at least 1 << 20 bytes (1048576).
    while (huge.size() < (1u << 20))
        huge += "Slow down, ";
    for (float room : {80.0f, 300.0f, 1200.0f}) {
        SCOPED_TRACE(room);
        FittedText whole = fitText(font, 17.0f, huge, room);
        // At each of these rooms the cut falls within the first 400 bytes, so the megabyte must
        // give the same text and size.
        FittedText start = fitText(font, 17.0f, huge.substr(0, 400), room);
        EXPECT_TRUE(whole.cut);
        EXPECT_EQ(whole.text, start.text);
        EXPECT_EQ(whole.size, start.size);
        EXPECT_LE(whole.extent.x, room);
    }
}

struct Screen {
    // Used only in trace messages.
    const char* name;
    // Sets the global state that the screen reads; resetScreenState undoes it after each case.
    std::function<void()> setUp;
    // Called with uiScale each frame.
    std::function<void(float)> draw;
    // The English labels the screen has to show.
    std::vector<const char*> labels;
};

// A card of the listed player 2, with `change` applied to its state.
std::function<void()> FittedTextTest::cardOf(int userId, bool signedIn, std::function<void(PlayerCardState&)> change)
{
    // Captured by value, because the returned function runs later, inside the test loop.
    return [=] {
        listPlayersForCard(userId);
        // The card is opened with no token and only then given one, so opening sees the same state
        // either way and only drawing sees signedIn.
        copyToBuffer(webState.authToken, "");
        openPlayerCard(2);
        copyToBuffer(webState.authToken, signedIn ? "token" : "");
        // Applied last, so it overrides anything that opening set.
        change(sessionState.playerCard);
    };
}

// Builds a fresh list on each call. The labels are English and are translated when they are
// checked.
std::vector<Screen> FittedTextTest::everyScreen()
{
    // For cases that leave the card as it opened.
    auto none = [](PlayerCardState&) {};
    return {
        {"sign-in", [] {}, drawSignInScreen, {"Sign in with browser##login", "Log in", "Sign up"}},
        {"sign-in, signed in", [] { copyToBuffer(webState.authToken, "token"); }, drawSignInScreen,
         {"Continue", "Sign in with browser##login", "Log in", "Sign up"}},
        {"sign-in, waiting for the browser", [] { webState.signInServer.listenSocket.reset(1 << 20); }, drawSignInScreen,
         {"Waiting for browser...##login", "Log in", "Sign up"}},
        {"password", [] {}, drawPasswordLogin, {"Log in##submit", "Back"}},
        {"play menu", [] {}, drawPlayMenu, {"Open game list", "Switch account"}},
        {"disconnected",
         [] {
             sessionState.appState = AppState::InGame;
             sessionState.disconnectMessage = "Lost connection to the game server.";
         },
         drawDisconnectedCard, {"Quit", "Reconnect"}},
        {"pause menu, players", [] { pauseMenuAt(0); }, drawPauseMenu,
         {"Resume", "Players", "Settings", "Controls", "Respawn", "Leave game"}},
        {"pause menu, settings", [] { pauseMenuAt(1); }, drawPauseMenu,
         {"Resume", "Players", "Settings", "Controls", "Respawn", "Leave game"}},
        {"pause menu, controls", [] { pauseMenuAt(2); }, drawPauseMenu, {"Resume", "Leave game"}},
        {"leave confirmation",
         [] {
             // The confirmation is drawn over the pause menu's first page.
             pauseMenuAt(0);
             interfaceState.leaveConfirmOpen = true;
         },
         drawPauseMenu, {"Stay", "Leave"}},
        {"card, guest", cardOf(0, true, none), drawPlayerCard,
         {"Mute", "Report##report", "Guests can't be added", "View profile"}},
        {"card, muted guest",
         cardOf(0, true, [](PlayerCardState& card) { sessionState.mutedPlayers.insert(card.playerId); }), drawPlayerCard, {"Unmute", "Report##report", "Guests can't be added", "View profile"}},
        {"card, signed out", cardOf(7, false, none), drawPlayerCard,
         {"Mute", "Report##report", "Sign in to add friends", "View profile"}},
        {"card, sending a request",
         cardOf(7, true, [](PlayerCardState& card) { card.pendingKind = WebRequestKind::FriendRequest; }),
         drawPlayerCard, {"Sending...", "View profile"}},
        {"card, friends", cardOf(7, true, [](PlayerCardState& card) {
             // A four-digit friend count makes a wider line than the member case's count of 1.
             card.relationship = "friends";
             card.friendCount = 1234;
             card.createdAt = "2024-01-01";
         }),
         drawPlayerCard, {"Friends", "View profile"}},
        {"card, request sent", cardOf(7, true, [](PlayerCardState& card) { card.relationship = "outgoing"; }),
         drawPlayerCard, {"Request sent"}},
        {"card, request to accept",
         cardOf(7, true, [](PlayerCardState& card) { card.relationship = "incoming"; }), drawPlayerCard,
         {"Accept request"}},
        {"card, member", cardOf(7, true, [](PlayerCardState& card) {
             card.friendCount = 1;
             card.createdAt = "2024-01-01";
         }),
         drawPlayerCard, {"Add friend", "Report##report"}},
        {"card, report pending",
         cardOf(7, true, [](PlayerCardState& card) { card.pendingKind = WebRequestKind::Report; }), drawPlayerCard,
         {"Sending...##report"}},
        {"card, report reasons", cardOf(7, true, [](PlayerCardState& card) { card.reportReasonsOpen = true; }),
         drawPlayerCard, {"Bad language", "Cheating", "Bullying"}},
        {"card, too many reports", cardOf(7, true, [](PlayerCardState& card) {
             card.status = "Too many reports. Try again later.";
         }),
         drawPlayerCard, {"Mute"}},
        // A website's error as long as the card keeps, in lines.
        {"card, a long website status", cardOf(7, true, [](PlayerCardState& card) {
             // Keeps adding while 20 more bytes still fit. Each line is 17 bytes, so the status
             // ends no longer than kWebsiteLineBytes - 3.
             while (card.status.size() + 20 <= kWebsiteLineBytes)
                 card.status += "Try again later.\n";
         }),
         drawPlayerCard, {"Mute"}},
        {"own card", [] {
             // Player 1 is the local player, so this is the player's own card.
             listPlayersForCard(7);
             openPlayerCard(1);
         },
         drawPlayerCard, {"View profile"}},
    };
}

// True when `placed` shows `label` whole or cut short with an ellipsis.
bool shows(const PlacedText& placed, const std::string& label)
{
    // A label shown whole.
    if (placed.text == label)
        return true;
    // Anything else must end with the ellipsis to count.
    if (placed.text.size() < kEllipsis.size() || placed.text.compare(placed.text.size() - kEllipsis.size(),
                                                                     kEllipsis.size(), kEllipsis) != 0)
        return false;
    std::string start = placed.text.substr(0, placed.text.size() - kEllipsis.size());
    // The kept start must begin the label; a text that is only the ellipsis has an empty start and
    // so counts.
    return label.compare(0, start.size(), start) == 0;
}

TEST_F(FittedTextTest, EveryButtonLabelOfEveryScreenFitsItsButton)
{
    // The client's window at each scale, and the smallest window, where the
    // screens take their compact looks.
    for (float uiScale : {1.0f, 1.85f})
    for (bool smallest : {false, true}) {
        for (bool english : {true, false}) {
            for (const Screen& screen : everyScreen()) {
                SCOPED_TRACE(testing::Message() << screen.name << ", scale " << uiScale
                                                << (english ? ", English" : ", Vietnamese")
                                                << (smallest ? ", 320 x 240" : ""));
                // Sets the look first, so the smallest display size below takes effect after it.
                useClientLook(uiScale);
                if (smallest)
                    io->DisplaySize = {320.0f, 240.0f};
                localisationState.englishUi = english;
                screen.setUp();
                // Forty frames let each screen reach its settled layout before the texts are read.
                for (int i = 0; i < 40; ++i)
                    frame([&] { screen.draw(uiScale); });
                std::vector<PlacedText> placed = placedTexts();
                for (const PlacedText& text : placed) {
                    SCOPED_TRACE(text.text);
                    // A half-pixel tolerance on every edge absorbs rounding.
                    EXPECT_GE(text.min.x, text.roomMin.x - 0.5f);
                    EXPECT_LE(text.max.x, text.roomMax.x + 0.5f) << "over by " << text.max.x - text.roomMax.x;
                    EXPECT_GE(text.min.y, text.roomMin.y - 0.5f);
                    EXPECT_LE(text.max.y, text.roomMax.y + 0.5f);
                }
                for (const char* label : screen.labels) {
                    // The label as the screen shows it in the current language.
                    std::string shown = translateLabel(label);
                    bool found = false;
                    for (const PlacedText& text : placed)
                        found = found || shows(text, shown);
                    EXPECT_TRUE(found) << "no " << shown;
                }
                // Clears the case's state, so the next screen starts from nothing.
                resetScreenState();
            }
        }
    }
}

}

// The play menu's greeting holds the player's name, up to 31 bytes: it
// fits the dialog, smaller or cut short, and the dialog keeps its width.
TEST_F(FittedTextTest, PlayMenuGreetingWithTheLongestNameFitsTheDialog)
{
    for (float uiScale : {1.0f, 1.85f}) {
        for (bool english : {true, false}) {
            SCOPED_TRACE(testing::Message() << "scale " << uiScale << (english ? ", English" : ", Vietnamese"));
            useClientLook(uiScale);
            localisationState.englishUi = english;
            // A 31-byte name, the longest the greeting holds, made of a wide letter.
            copyToBuffer(webState.username, std::string(31, 'W'));
            for (int i = 0; i < 10; ++i)
                frame([&] { drawPlayMenu(uiScale); });
            // A greeting that has been cut still starts with the translated prefix and the first
            // letter.
            const std::string greeting = translate("Hi, ") + "W";
            bool found = false;
            for (const PlacedText& text : placedTexts()) {
                if (text.text.rfind(greeting, 0) != 0)
                    continue;
                found = true;
                // Every placed text starting with the greeting must stay inside its room.
                EXPECT_LE(text.max.x, text.roomMax.x + 0.5f) << "over by " << text.max.x - text.roomMax.x;
            }
            EXPECT_TRUE(found) << "no greeting";
            ImGuiWindow* dialog = windowNamed("PlayMenu");
            ASSERT_NE(dialog, nullptr);
            // The content must fit within the dialog's inner width, so the long name does not
            // widen it.
            EXPECT_LE(dialog->ContentSize.x, dialog->Size.x - 2.0f * dialog->WindowPadding.x + 0.5f);
            resetScreenState();
        }
    }
}

// A label cut to its slot shows whole in its tooltip (the player card's
// website status), wrapped to the display: in the smallest window at the
// largest scale, the tooltip stays inside the window and shows its start,
// every line whole; in a usual window, the whole status.
TEST_F(FittedTextTest, ACutLabelsTooltipStaysInsideTheWindow)
{
    // Repeated past 255 bytes, trimmed to 250, then ended with " End." for 255 bytes in all.
    std::string status;
    while (status.size() < 255)
        status += "Couldn't send it. ";
    status.resize(250);
    status += " End.";
    struct Case {
        ImVec2 display;
        float scale;
        bool whole;
    };
    for (const Case& c : {Case {{320.0f, 240.0f}, 1.85f, false}, Case {{1280.0f, 720.0f}, 1.0f, true}}) {
        SCOPED_TRACE(c.display.x);
        useClientLook(c.scale);
        io->DisplaySize = c.display;
        // cardOf returns the setup function, which is called right away.
        cardOf(7, true, [&](PlayerCardState& card) { card.status = status; })();
        auto draw = [&] { drawPlayerCard(c.scale); };
        for (int i = 0; i < 10; ++i)
            frame(draw);
        ImVec2 at {-1.0f, -1.0f};
        // Takes the middle of the cut status, the one that begins with the text and ends with the
        // ellipsis.
        for (const PlacedText& placed : placedTexts())
            if (placed.text.rfind("Couldn't", 0) == 0 && placed.text.ends_with(kEllipsis))
                at = {(placed.min.x + placed.max.x) / 2.0f, (placed.min.y + placed.max.y) / 2.0f};
        ASSERT_GE(at.x, 0.0f) << "the status is not cut";
        io->MousePos = at;
        // Sixty frames of hovering, so the tooltip has time to open.
        for (int i = 0; i < 60; ++i)
            frame(draw);
        std::string shown = frameText(draw);
        ImGuiWindow* tooltip = windowNamed("##Tooltip");
        ASSERT_NE(tooltip, nullptr);
        ASSERT_TRUE(tooltip->Active);
        EXPECT_GE(tooltip->Pos.x, 0.0f);
        EXPECT_LE(tooltip->Pos.x + tooltip->Size.x, c.display.x);
        EXPECT_GE(tooltip->Pos.y, 0.0f);
        EXPECT_LE(tooltip->Pos.y + tooltip->Size.y, c.display.y);
        // Its lines whole inside it, none clipped at its edge.
        const ImVec2 padding = tooltip->WindowPadding;
        EXPECT_LE(tooltip->ContentSize.x + 2.0f * padding.x, tooltip->Size.x);
        EXPECT_LE(tooltip->ContentSize.y + 2.0f * padding.y, tooltip->Size.y);
        // The last words show only when the whole status fits: in the usual window, not in 320 x
        // 240 at 1.85.
        EXPECT_EQ(shown.find("End.") != std::string::npos, c.whole) << shown;
        // Closed so that the next case opens a fresh card.
        closePlayerCard();
    }
}
