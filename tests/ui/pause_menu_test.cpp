#include "headless_ui.h"

#include "graphics/graphics_state.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "platform/tcp_socket.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "support/temp_dir.h"
#include "ui/interface_state.h"
#include "ui/pause_menu.h"
#include "web/web_state.h"
#include "world/character.h"

#include <imgui_internal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void drawMenu()
{
    drawPauseMenu(1.0f);
}

// A 1280-wide display centres the 700-wide panel: the sidebar's entries lie
// between x 304 and 476, the content area between 516 and 964.
constexpr float kSidebarX = 390.0f;
constexpr float kContentRight = 964.0f;

class PauseMenuTest : public GameUiTest {
protected:
    void openMenu()
    {
        interfaceState.pauseMenuOpen = true;
        for (int i = 0; i < 30; ++i)
            frame(drawMenu);
    }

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

    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_EQ(sessionState.playerCard.playerId, -1);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);

    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);

    interfaceState.leaveConfirmOpen = true;
    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);
    EXPECT_FALSE(interfaceState.leaveConfirmOpen);

    pressKey(ImGuiKey_Escape, drawMenu);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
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
    for (Case c : {Case {400, 368 - 36}, Case {472, 440 - 36}, Case {900, 440 - 36}}) {
        io->DisplaySize.y = c.displayHeight;
        openMenu();
        ImGuiWindow* sidebar = windowNamed("GameMenu/MenuSidebar");
        ASSERT_NE(sidebar, nullptr);
        EXPECT_FLOAT_EQ(sidebar->Size.y, c.sidebarHeight) << c.displayHeight;
    }
}

TEST_F(PauseMenuTest, RespawnRestoresTheLocalCharacterAndClosesTheMenu)
{
    sessionState.localCharacter = addCharacter(glm::vec3(0, 3, 0), false);
    Character* character = sessionState.localCharacter.get();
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
    EXPECT_TRUE(interfaceState.leaveConfirmOpen);
    EXPECT_TRUE(sessionState.connection.connected);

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
        ImGuiID row = ImHashStr("player", 0, content->GetID(id));
        return findItem(row, 700.0f, drawMenu).y;
    };
    float local = rowY(7);
    float first = rowY(2);
    float second = rowY(3);
    ASSERT_GT(local, 0.0f);
    EXPECT_LT(local, first);
    EXPECT_LT(first, second);

    io->MousePos.y = second;
    click(io->MousePos, drawMenu);
    EXPECT_EQ(sessionState.playerCard.playerId, 3);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
}

class SettingsPageTest : public PauseMenuTest {
protected:
    void SetUp() override
    {
        PauseMenuTest::SetUp();
        char current[4096];
        ASSERT_NE(::getcwd(current, sizeof(current)), nullptr);
        previous = current;
        ASSERT_EQ(::mkdir(dir.file("runtime").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(dir.file("runtime/client").c_str(), 0700), 0);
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
    ASSERT_TRUE(clickItem(contentItem("English##language"), kContentRight - 60, drawMenu));
    EXPECT_FALSE(localisationState.englishUi);
    EXPECT_EQ(readWholeFile(dir.file("runtime/client/language.txt")), "vi");
    EXPECT_EQ(translate("Paused"), "Tạm dừng");

    ASSERT_TRUE(clickItem(contentItem("Tiếng Việt##language"), kContentRight - 60, drawMenu));
    EXPECT_TRUE(localisationState.englishUi);
    EXPECT_EQ(readWholeFile(dir.file("runtime/client/language.txt")), "en");
}

TEST_F(SettingsPageTest, SensitivityRightClickResetsAndTogglesFlipSwitches)
{
    interfaceState.cameraSensitivity = 0.4f;
    graphicsState.mainCamera.mouseSensitivity = 0.4f;
    ImVec2 slider = findItem(contentItem("##mouseSensitivity"), kContentRight - 110, drawMenu);
    ASSERT_GT(slider.x, 0.0f);
    io->MouseDown[1] = true;
    frame(drawMenu);
    io->MouseDown[1] = false;
    frame(drawMenu);
    EXPECT_EQ(interfaceState.cameraSensitivity, 0.1f);
    EXPECT_EQ(graphicsState.mainCamera.mouseSensitivity, 0.1f);

    ASSERT_TRUE(clickItem(contentItem("##showDebug"), kContentRight - 22, drawMenu));
    EXPECT_TRUE(interfaceState.debugOverlayVisible);
}

} // namespace
