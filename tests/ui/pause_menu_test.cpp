/*
 * Exercises the in-game pause menu through a headless interface: tests set the shared interface
 * and session state, draw the menu for a number of frames, and find or click items by window path,
 * label and an x position. The menu's open, page, confirmation and animation fields live in
 * interfaceState, and the players and connection in sessionState, so each test arranges them
 * before drawing. The settings fixture runs inside a temporary folder so the language file it
 * writes lands there. One test walks every size and scale, scrolling the sidebar and checking that
 * each button is whole, separate and clickable.
 */
#include "headless_ui.h"

#include "graphics/graphics_state.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "platform/tcp_socket.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "support/temp_dir.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"
#include "ui/pause_menu.h"
#include "web/web_state.h"
#include "world/character.h"

#include <filesystem>
#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An adapter in the no-argument form the frame and click helpers take, drawing at scale 1.
void drawMenu()
{
    drawPauseMenu(1.0f);
}

// A 1280-wide display centres the 700-wide panel: the sidebar's entries lie
// between x 304 and 476, the content area between 516 and 964.
constexpr float kSidebarX = 390.0f;
// Controls on the settings page sit at the right of their rows, so clicks aim a fixed distance
// left of this edge: 60 for the language button, 110 for the slider, 22 for a toggle.
constexpr float kContentRight = 964.0f;

class PauseMenuTest : public GameUiTest {
protected:
    // Thirty frames let the menu's open animation run before items are looked for.
    void openMenu()
    {
        interfaceState.pauseMenuOpen = true;
        for (int i = 0; i < 30; ++i)
            frame(drawMenu);
    }

    // The sidebar entry's id comes from its window path and label; true means it was found under
    // the mouse at kSidebarX and clicked.
    bool clickSidebar(const char* label)
    {
        return clickItem(itemId("GameMenu/MenuSidebar", label), kSidebarX, drawMenu);
    }
};

TEST_F(PauseMenuTest, EscapeClosesTheCardFirstThenTogglesTheMenuAndLeavesTheConfirmation)
{
    listPlayer(4, "Mai");
    openPlayerCard(4);
    ASSERT_EQ(sessionState.playerCard.playerId, 4);

    // The first Escape closes only the open player card; the menu, closed before, stays closed.
    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_EQ(sessionState.playerCard.playerId, -1);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);

    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);

    // With the leave confirmation up, Escape closes just the confirmation and keeps the menu open.
    interfaceState.leaveConfirmOpen = true;
    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);
    EXPECT_FALSE(interfaceState.leaveConfirmOpen);

    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
    // After closing, sixty frames let the animation run down to exactly zero.
    for (int i = 0; i < 60; ++i)
        frame(drawMenu);
    EXPECT_EQ(interfaceState.pauseMenuAnim, 0.0f);
}

TEST_F(PauseMenuTest, PanelHeightFollowsTheDisplayUpTo440)
{
    struct Case {
        float displayHeight;
        float sidebarHeight; // panel height - 36
    };
    // The cases fit a panel of display height minus 32, capped at 440: 400 gives 368, 472 gives
    // 440, and 900 stays at 440.
    for (Case c : {Case {400, 368 - 36}, Case {472, 440 - 36}, Case {900, 440 - 36}}) {
        io->DisplaySize.y = c.displayHeight;
        openMenu();
        ImGuiWindow* sidebar = windowNamed("GameMenu/MenuSidebar");
        ASSERT_NE(sidebar, nullptr);
        EXPECT_FLOAT_EQ(sidebar->Size.y, c.sidebarHeight) << c.displayHeight;
    }
}

// The sidebar's entries are in the player's language; the title over the
// page's content stays in English.
TEST_F(PauseMenuTest, PageTitlesStayEnglishBesideTranslatedSidebarEntries)
{
    localisationState.englishUi = false;
    openMenu();
    const char* const titles[] = {"Players", "Settings", "Controls"};
    for (int page = 0; page < 3; ++page) {
        const std::string title = titles[page];
        SCOPED_TRACE(title);
        interfaceState.pauseMenuPage = page;
        std::string text = frameText(drawMenu);
        // The title is matched with its line end, so a sidebar entry with the same text cannot
        // satisfy it.
        EXPECT_NE(text.find(title + "\n"), std::string::npos) << text;
        // The translation must differ from the English, or finding it in the sidebar would prove
        // nothing.
        ASSERT_NE(translate(title), title);
        bool sidebarTranslated = false;
        for (const PlacedText& placed : placedTexts())
            sidebarTranslated = sidebarTranslated || placed.text == translate(title);
        EXPECT_TRUE(sidebarTranslated);
    }
}

TEST_F(PauseMenuTest, RespawnRestoresTheLocalCharacterAndClosesTheMenu)
{
    sessionState.localCharacter = addCharacter(glm::vec3(0, 3, 0), false);
    Character* character = sessionState.localCharacter.get();
    // Health is lowered first so a restore to maxHealth is visible.
    character->health = 10.0f;
    openMenu();

    ASSERT_TRUE(clickSidebar("Respawn"));
    EXPECT_EQ(character->health, character->maxHealth);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);

    // Without a character the entry only closes the menu.
    sessionState.localCharacter = nullptr;
    openMenu();
    ASSERT_TRUE(clickSidebar("Respawn"));
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
}

TEST_F(PauseMenuTest, LeaveClosesTheGameConnection)
{
    SocketHandle listener = listenOnLoopback(0);
    ASSERT_NE(listener, kInvalidSocket);
    sessionState.connection.gameSocket.reset(createTcpSocket());
    sessionState.connection.connected = true;
    listPlayer(1, "Me");
    openMenu();

    ASSERT_TRUE(clickSidebar("Leave game"));
    // The entry only opens the confirmation; the connection stays up until it is answered.
    EXPECT_TRUE(interfaceState.leaveConfirmOpen);
    EXPECT_TRUE(sessionState.connection.connected);

    // Enter confirms the leave, which drops the connection, its socket and the player list.
    pressKey(ImGuiKey_Enter, drawMenu);
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.connection.gameSocket, kInvalidSocket);
    EXPECT_TRUE(sessionState.connection.playerList.empty());
    closeSocket(listener);
}

TEST_F(PauseMenuTest, StayReturnsToThePanel)
{
    sessionState.connection.connected = true;
    openMenu();
    interfaceState.leaveConfirmOpen = true;
    frame(drawMenu);
    // The confirmation card is 400 wide and centred: "Stay" is its left half.
    ASSERT_TRUE(clickItem(itemId("GameMenu/LeaveConfirm", "Stay"), 520.0f, drawMenu));
    EXPECT_FALSE(interfaceState.leaveConfirmOpen);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);
    EXPECT_TRUE(sessionState.connection.connected);
}

TEST_F(PauseMenuTest, PlayersPageListsTheLocalPlayerFirstAndOpensCards)
{
    listPlayer(2, "An");
    listPlayer(7, "Me");
    listPlayer(3, "Binh");
    sessionState.connection.localPlayerId = 7;
    openMenu();

    auto rowY = [&](int id) {
        ImGuiWindow* content = windowNamed("GameMenu/MenuContent");
        // A row's id is the string "player" hashed with the content window's id for that player id
        // as the seed.
        ImGuiID row = ImHashStr("player", 0, content->GetID(id));
        return findItem(row, 700.0f, drawMenu).y;
    };
    float local = rowY(7);
    float first = rowY(2);
    float second = rowY(3);
    ASSERT_GT(local, 0.0f);
    EXPECT_LT(local, first);
    EXPECT_LT(first, second);

    // The mouse keeps the x that findItem left and moves to Binh's row, so the click lands on
    // player 3.
    io->MousePos.y = second;
    click(io->MousePos, drawMenu);
    EXPECT_EQ(sessionState.playerCard.playerId, 3);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
}

// Every button of the menu is whole, apart from the others, inside the
// window and takes its click, at every window size down to 640 x 480 and
// every interface scale from 1 to 2; the last size is too short for the
// sidebar at any scale, and scrolling it reaches the entries below.
TEST_F(PauseMenuTest, EveryButtonIsWholeAndClickableAtEverySizeAndScale)
{
    struct Screen {
        ImVec2 display;
        float uiScale;
    };
    std::vector<Screen> screens;
    // Sixteen screens of full size, then four smaller than the menu at scale 1.
    for (ImVec2 display : {ImVec2(1280, 720), ImVec2(1024, 600), ImVec2(800, 600), ImVec2(640, 480)})
        for (float uiScale : {1.0f, 1.5f, 1.85f, 2.0f})
            screens.push_back({display, uiScale});
    // Smaller than the menu at scale 1: its compact look.
    for (ImVec2 display : {ImVec2(640, 340), ImVec2(320, 240)})
        for (float uiScale : {1.0f, 1.85f})
            screens.push_back({display, uiScale});

    const std::vector<std::string> entries {"Resume", "Players", "Settings", "Controls", "Respawn", "Leave game"};
    // Rectangles are sampled every two pixels, so sizes are compared with this much slack.
    const float step = 2.0f;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.display.x << "x" << screen.display.y << " at " << screen.uiScale);
        // A screen is compact when under 600 wide or 380 tall: 640 x 340 is compact by height, 320
        // x 240 by both, 640 x 480 by neither.
        const bool compact = screen.display.x < 600.0f || screen.display.y < 380.0f;
        const float entryHeight = compact ? 28.0f : 40.0f;
        const float rowHeight = compact ? 38.0f : 50.0f;
        useClientLook(screen.uiScale);
        io->DisplaySize = screen.display;
        auto draw = [&] { drawPauseMenu(screen.uiScale); };
        listPlayer(1, "Mai Anh");
        listPlayer(2, "Binh");
        listPlayer(3, "Chau");
        sessionState.connection.localPlayerId = 1;
        interfaceState.pauseMenuPage = 0;
        interfaceState.leaveConfirmOpen = false;
        interfaceState.pauseMenuOpen = true;
        for (int i = 0; i < 30; ++i)
            frame(draw);

        // The sidebar, scrolled down as far as it goes when not all of it
        // is in view.
        ImGuiWindow* sidebar = windowNamed("GameMenu/MenuSidebar");
        ASSERT_NE(sidebar, nullptr);
        std::vector<ImGuiID> ids;
        for (const std::string& entry : entries)
            ids.push_back(sidebar->GetID(entry.c_str()));
        // A third of the way into the sidebar lies on every entry but clear of its edges.
        const float x = sidebar->Pos.x + sidebar->Size.x / 3;
        std::map<ImGuiID, ImRect> seen = hoveredRects(ids, x, step, draw);
        std::vector<std::map<ImGuiID, ImRect>> views {seen};
        // The wheel scrolls one notch at a time until the sidebar reaches its bottom, with at most
        // 20 notches; two frames follow each notch so the scroll takes effect before sampling.
        for (int scroll = 0; sidebar->Scroll.y < sidebar->ScrollMax.y && scroll < 20; ++scroll) {
            io->MousePos = {x, sidebar->Pos.y + sidebar->Size.y / 2};
            io->AddMouseWheelEvent(0.0f, -1.0f);
            frame(draw);
            frame(draw);
            views.push_back(hoveredRects(ids, x, step, draw));
            // Each entry as seen at its largest.
            for (const auto& [id, rect] : views.back())
                if (!seen.count(id) || seen[id].GetHeight() < rect.GetHeight())
                    seen[id] = rect;
        }
        if (compact) {
            // The compact sidebar fits whole, so its first view is its only one.
            EXPECT_EQ(views.size(), 1u) << "the compact sidebar scrolls";
        }
        float tallest = 0.0f;
        for (const auto& [id, rect] : seen)
            tallest = std::max(tallest, rect.GetHeight());
        EXPECT_GE(tallest + step, entryHeight);
        for (size_t i = 0; i < ids.size(); ++i) {
            auto rect = seen.find(ids[i]);
            ASSERT_NE(rect, seen.end()) << entries[i] << " is never under the mouse";
            // No other entry covers a part of it.
            EXPECT_GE(rect->second.GetHeight(), tallest - step) << entries[i];
            EXPECT_GE(rect->second.GetWidth(), sidebar->Size.x * 0.8f) << entries[i];
        }
        // Overlap is checked only within a single view, since scrolling moves the entries between
        // views.
        for (const auto& view : views)
            for (auto a = view.begin(); a != view.end(); ++a)
                for (auto b = std::next(a); b != view.end(); ++b)
                    EXPECT_FALSE(a->second.Overlaps(b->second));

        // The players page: each row whole; the local player's name in
        // full, with "You" clear of "View".
        ImGuiWindow* content = windowNamed("GameMenu/MenuContent");
        ASSERT_NE(content, nullptr);
        std::vector<ImGuiID> rows;
        for (int id : {1, 2, 3})
            rows.push_back(ImHashStr("player", 0, content->GetID(id)));
        std::map<ImGuiID, ImRect> rowRects =
            hoveredRects(rows, content->Pos.x + content->Size.x / 2, step, draw);
        ASSERT_EQ(rowRects.size(), rows.size());
        for (const auto& [id, rect] : rowRects) {
            EXPECT_GE(rect.GetHeight() + step, rowHeight);
            EXPECT_GE(rect.GetHeight(), rowRects.begin()->second.GetHeight() - step);
        }
        const PlacedText* name = nullptr;
        const PlacedText* you = nullptr;
        const PlacedText* view = nullptr;
        for (const PlacedText& text : placedTexts()) {
            // Matching the prefix also catches a shortened name, which the next check then
            // rejects.
            if (text.text.rfind("Mai", 0) == 0)
                name = &text;
            else if (text.text == "You")
                you = &text;
            else if (text.text == "View" && view == nullptr)
                view = &text;
        }
        ASSERT_TRUE(name && you);
        EXPECT_EQ(name->text, "Mai Anh");
        EXPECT_GE(you->min.x, name->max.x);
        EXPECT_LE(you->max.x, content->Pos.x + content->Size.x);
        // The compact rows leave "View" out.
        ASSERT_EQ(view != nullptr, !compact);
        if (view) {
            EXPECT_LE(you->max.x, view->min.x);
        }

        // "Leave game" asks; the confirmation's two buttons are whole and apart.
        // The sidebar is still scrolled as the last view saw it.
        auto leave = views.back().find(ids.back());
        ASSERT_NE(leave, views.back().end());
        click(leave->second.GetCenter(), draw);
        ASSERT_TRUE(interfaceState.leaveConfirmOpen);
        EXPECT_TRUE(interfaceState.pauseMenuOpen);
        for (int i = 0; i < 10; ++i)
            frame(draw);
        ImGuiWindow* card = windowNamed("GameMenu/LeaveConfirm");
        ASSERT_NE(card, nullptr);
        ImGuiID stay = card->GetID("Stay");
        ImGuiID leaveGame = card->GetID("Leave");
        // Stay is sought a quarter of the way across the card and Leave three quarters across,
        // each in its own half.
        std::map<ImGuiID, ImRect> stayRect = hoveredRects({stay}, card->Pos.x + card->Size.x / 4, step, draw);
        std::map<ImGuiID, ImRect> leaveRect =
            hoveredRects({leaveGame}, card->Pos.x + card->Size.x * 3 / 4, step, draw);
        ASSERT_EQ(stayRect.size(), 1u);
        ASSERT_EQ(leaveRect.size(), 1u);
        EXPECT_GE(stayRect[stay].GetHeight() + step, 44.0f);
        EXPECT_NEAR(stayRect[stay].GetHeight(), leaveRect[leaveGame].GetHeight(), step);
        EXPECT_FALSE(stayRect[stay].Overlaps(leaveRect[leaveGame]));
        click(stayRect[stay].GetCenter(), draw);
        EXPECT_FALSE(interfaceState.leaveConfirmOpen);
        // The list is cleared so the next screen's listPlayer calls start again from the same
        // three players.
        sessionState.connection.playerList.clear();
    }
}

// Opens the menu on page 1, Settings, inside a temporary folder holding runtime/client, so the
// language file it writes stays out of the real working folder.
class SettingsPageTest : public PauseMenuTest {
protected:
    void SetUp() override
    {
        PauseMenuTest::SetUp();
        char current[4096];
        ASSERT_NE(::getcwd(current, sizeof(current)), nullptr);
        // The working folder is kept so TearDown can return to it before the temporary folder goes
        // away.
        previous = current;
        ASSERT_EQ(::mkdir(dir.file("runtime").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(dir.file("runtime/client").c_str(), 0700), 0);
        // The change of folder comes after both mkdir calls and before the menu opens, so relative
        // paths resolve inside the temporary folder.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        interfaceState.pauseMenuPage = 1;
        openMenu();
    }
    void TearDown() override
    {
        EXPECT_EQ(::chdir(previous.c_str()), 0);
        PauseMenuTest::TearDown();
    }

    ImGuiID contentItem(const char* label) { return itemId("GameMenu/MenuContent", label); }

    TempDir dir;
    std::string previous;
};

TEST_F(SettingsPageTest, LanguageButtonSwitchesAndWritesTheLanguageFile)
{
    // The button shows the current language; clicking "English" switches to Vietnamese and writes
    // "vi".
    ASSERT_TRUE(clickItem(contentItem("English##language"), kContentRight - 60, drawMenu));
    EXPECT_FALSE(localisationState.englishUi);
    EXPECT_EQ(readWholeFile(dir.file("runtime/client/language.txt")), "vi");
    EXPECT_EQ(translate("Paused"), "Tạm dừng");

    ASSERT_TRUE(clickItem(contentItem("Tiếng Việt##language"), kContentRight - 60, drawMenu));
    EXPECT_TRUE(localisationState.englishUi);
    EXPECT_EQ(readWholeFile(dir.file("runtime/client/language.txt")), "en");

    // A file that can't be written (a folder in its place) keeps the choice
    // for this run, and the log says which file was not written.
    std::filesystem::remove(dir.file("runtime/client/language.txt"));
    std::filesystem::create_directories(dir.file("runtime/client/language.txt/in-the-way"));
    testing::internal::CaptureStdout();
    bool clicked = clickItem(contentItem("English##language"), kContentRight - 60, drawMenu);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(clicked);
    // The switch still applies for this run even though the file was not saved.
    EXPECT_FALSE(localisationState.englishUi);
    EXPECT_NE(log.find("WARNING: The language was not saved: "), std::string::npos) << log;
    EXPECT_NE(log.find("runtime/client/language.txt"), std::string::npos) << log;
}

TEST_F(SettingsPageTest, SensitivityRightClickResetsAndTogglesFlipSwitches)
{
    // Both values start away from 0.1 so the reset to 0.1 can be seen in each.
    interfaceState.cameraSensitivity = 0.4f;
    graphicsState.mainCamera.mouseSensitivity = 0.4f;
    ImVec2 slider = findItem(contentItem("##mouseSensitivity"), kContentRight - 110, drawMenu);
    ASSERT_GT(slider.x, 0.0f);
    // findItem left the mouse over the slider; a right press and release there resets the
    // sensitivity.
    io->MouseDown[1] = true;
    frame(drawMenu);
    io->MouseDown[1] = false;
    frame(drawMenu);
    EXPECT_EQ(interfaceState.cameraSensitivity, 0.1f);
    EXPECT_EQ(graphicsState.mainCamera.mouseSensitivity, 0.1f);

    // The toggle sits at the right end of its row, 22 left of the content's edge.
    ASSERT_TRUE(clickItem(contentItem("##showDebug"), kContentRight - 22, drawMenu));
    EXPECT_TRUE(interfaceState.debugOverlayVisible);
}

} // namespace
