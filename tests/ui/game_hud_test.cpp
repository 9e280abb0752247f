#include "graphics/window.h"
#include "interface_session.h"
#include "session/game_connection.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/chat_hud.h"
#include "ui/health_bar.h"
#include "ui/hotbar.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/screens.h"

#include <GLFW/glfw3.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <imgui_internal.h>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kFirstToolId = 100;

// A hidden window made current, as the client's is: leaving asks it to close.
struct CurrentHiddenWindow {
    bool display = false;
    std::string error;
    GLFWwindow* handle = nullptr;
    CurrentHiddenWindow()
    {
        const char* name = std::getenv("DISPLAY");
        display = name != nullptr && *name != '\0';
        if (!display || !startWindowLibrary(error))
            return;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        handle = glfwCreateWindow(64, 64, "hud", nullptr, nullptr);
        if (handle)
            glfwMakeContextCurrent(handle);
    }
    ~CurrentHiddenWindow()
    {
        if (!handle)
            return;
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(handle);
    }
    CurrentHiddenWindow(const CurrentHiddenWindow&) = delete;
    CurrentHiddenWindow& operator=(const CurrentHiddenWindow&) = delete;
};

class GameHudTest : public InterfaceSessionTest {
protected:
    static bool windowShown(const char* name)
    {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && window->Active;
    }
    static void hud() { drawGameHud(1.0f); }

    static void giveTools(size_t count) { giveToolSlots(kFirstToolId, count); }
    std::vector<uint32_t> equipRequests() const { return SessionTest::equipRequests(kFirstToolId, 20); }

    // Centres of the disconnected card's buttons on a 1280 x 720 display at
    // scale 1: the card is 420 x 214 with 24-pixel padding, the buttons
    // share its 372-pixel content width and sit 66 pixels above its bottom.
    const ImVec2 quitButton {454.0f + 90.0f, 401.0f + 22.0f};
    const ImVec2 reconnectButton {645.0f + 90.0f, 401.0f + 22.0f};
};

}

TEST_F(GameHudTest, LoadingCardUntilTheWorldMakesTheCharacter)
{
    ui.frame(hud);
    EXPECT_FALSE(windowShown("Loading")); // not in a game yet
    connectClient();
    ui.frame(hud);
    EXPECT_TRUE(windowShown("Loading"));
    EXPECT_FALSE(windowShown("Dock"));
    joinDemoWorld();
    ui.frame(hud);
    EXPECT_FALSE(windowShown("Loading"));
    EXPECT_TRUE(windowShown("Dock"));
    EXPECT_TRUE(windowShown("ChatHud"));
}

TEST_F(GameHudTest, DisconnectedCardAloneThenReconnectJoinsAgain)
{
    connectClient();
    joinDemoWorld();
    interfaceState.pauseMenuOpen = true;
    server.closeClient();
    ASSERT_TRUE(stepUntil([] { return !sessionState.disconnectMessage.empty(); }));
    // The test server takes one player at a time: let it let go of the old one.
    ASSERT_TRUE(server.waitForClientGone(2000ms));
    ui.frame(hud);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
    EXPECT_FALSE(sessionState.gameEnded);
    EXPECT_TRUE(windowShown("Disconnected"));
    EXPECT_FALSE(windowShown("Dock"));
    EXPECT_FALSE(windowShown("ChatHud"));

    click(reconnectButton, hud);
    EXPECT_TRUE(sessionState.disconnectMessage.empty());
    EXPECT_TRUE(sessionState.connection.connected);
    EXPECT_TRUE(server.waitForFrame(testserver::type::JOIN, 2000ms, 2));
}

TEST_F(GameHudTest, FailedReconnectShowsTheErrorOnTheCard)
{
    connectClient();
    handleDisconnect("Server closed the connection.");
    server.stop();
    click(reconnectButton, hud);
    EXPECT_EQ(sessionState.disconnectMessage, "Could not connect to the game server.");
    ui.frame(hud);
    EXPECT_TRUE(windowShown("Disconnected"));
}

TEST_F(GameHudTest, QuitClosesTheConnectionAndAsksTheWindowToClose)
{
    CurrentHiddenWindow window;
    if (!window.display)
        GTEST_SKIP() << "no display (run under xvfb-run -a)";
    ASSERT_TRUE(window.error.empty()) << window.error;
    ASSERT_NE(window.handle, nullptr);
    connectClient();
    joinDemoWorld();
    handleDisconnect("Kicked.");
    click(quitButton, hud);
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.connection.gameSocket, kInvalidSocket);
    EXPECT_TRUE(glfwWindowShouldClose(window.handle));
}

// The test server takes the player and, told nothing, never sends a world.
TEST_F(GameHudTest, AJoinThatNeverGetsItsWorldEndsOnTheDisconnectedCardAfterTheLimit)
{
    connectClient();
    clockSeconds += kJoinLimitSeconds - 1.0;
    settle(2);
    ui.frame(hud);
    EXPECT_TRUE(windowShown("Loading"));
    EXPECT_TRUE(sessionState.connection.connected);

    clockSeconds += 1.0;
    settle(1);
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.disconnectMessage, "The game took too long to load.");
    ui.frame(hud);
    EXPECT_FALSE(windowShown("Loading"));
    EXPECT_TRUE(windowShown("Disconnected"));
    ASSERT_TRUE(server.waitForClientGone(2000ms));

    // Reconnect is a new join with a limit of its own, and one that gets its
    // world keeps it however long the game then runs.
    click(reconnectButton, hud);
    EXPECT_TRUE(sessionState.connection.connected);
    EXPECT_TRUE(sessionState.disconnectMessage.empty());
    ASSERT_TRUE(server.waitForFrame(testserver::type::JOIN, 2000ms, 2));
    settle(2);
    ui.frame(hud);
    EXPECT_TRUE(windowShown("Loading"));
    joinDemoWorld();
    clockSeconds += 10 * kJoinLimitSeconds;
    settle(2);
    EXPECT_TRUE(sessionState.connection.connected);
    EXPECT_TRUE(sessionState.disconnectMessage.empty());
}

TEST_F(GameHudTest, EscapeOnTheLoadingCardLeaves)
{
    CurrentHiddenWindow window;
    if (!window.display)
        GTEST_SKIP() << "no display (run under xvfb-run -a)";
    ASSERT_NE(window.handle, nullptr);
    connectClient();
    ui.frame(hud);
    ASSERT_TRUE(windowShown("Loading"));
    EXPECT_FALSE(glfwWindowShouldClose(window.handle));
    pressKey(ImGuiKey_Escape, hud);
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_TRUE(glfwWindowShouldClose(window.handle));
    EXPECT_TRUE(server.waitForClientGone(2000ms));
}

TEST_F(GameHudTest, TabFlipsThePlayerListAndEnterOpensTheChatUnlessTyping)
{
    connectClient();
    joinDemoWorld();
    pressKey(ImGuiKey_Tab, hud);
    EXPECT_FALSE(interfaceState.playerListVisible);
    interfaceState.pauseMenuOpen = true;
    pressKey(ImGuiKey_Tab, hud);
    EXPECT_FALSE(interfaceState.playerListVisible);
    interfaceState.pauseMenuOpen = false;

    interfaceState.chatVisible = false;
    pressKey(ImGuiKey_KeypadEnter, hud);
    EXPECT_TRUE(interfaceState.chatVisible);
    ui.frame(hud);
    EXPECT_TRUE(interfaceState.chatInputActive);
    pressKey(ImGuiKey_Tab, hud); // typing in the chat: the key is the field's
    EXPECT_FALSE(interfaceState.playerListVisible);
}

TEST_F(GameHudTest, HotbarKeysAndClicksEquipToolsOfTheFirstTenSlots)
{
    connectClient();
    joinDemoWorld();
    giveTools(11);
    pressKey(ImGuiKey_1, hud);
    pressKey(ImGuiKey_0, hud);
    // Ten slots do not fit between the chat and the display's middle: the
    // row starts right of the chat.
    HotbarLayout row = layoutHud({1280.0f, 720.0f}, 1.0f, 11).hotbar;
    EXPECT_FLOAT_EQ(row.box.min.x, 12.0f + 0.28f * 1280.0f + 8.0f);
    click({row.box.min.x + 2 * 68.0f + 30.0f, 670.0f}, hud); // the third square
    ImGuiWindow* hotbar = ImGui::FindWindowByName("Hotbar");
    ASSERT_NE(hotbar, nullptr);
    EXPECT_FLOAT_EQ(hotbar->Size.x, 10 * 60.0f + 9 * 8.0f);

    interfaceState.pauseMenuOpen = true;
    pressKey(ImGuiKey_2, hud);
    interfaceState.pauseMenuOpen = false;
    sessionState.playerCard.playerId = 3; // a card is open (the HUD closes it: 3 is not listed)
    pressKey(ImGuiKey_3, hud);
    closePlayerCard();
    sessionState.connection.connected = false;
    pressKey(ImGuiKey_4, hud);
    sessionState.connection.connected = true;

    flushToServer();
    EXPECT_EQ(equipRequests(), (std::vector<uint32_t> {kFirstToolId, kFirstToolId + 9, kFirstToolId + 2}));
}
