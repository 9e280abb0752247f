/*
 * Drives the in-game HUD through the interface-session fixture. Each test connects to the test
 * server, draws frames of drawGameHud at scale 1, and feeds in keys or clicks at fixed display
 * positions. Results are read from the shared session and interface state, from the frames the
 * server receives, or from whether an ImGui window of a given name took part in the latest frame.
 */
#include "graphics/window.h"
#include "interface_session.h"
#include "session/game_connection.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/chat_hud.h"
#include "ui/health_bar.h"
#include "ui/hotbar.h"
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

class GameHudTest : public InterfaceSessionTest {
protected:
    // A window counts only if it was drawn in the latest frame, so one left over from an earlier
    // frame does not count.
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
    // Worked from the numbers above: the card's left edge is (1280 - 420) / 2 = 430, and adding
    // the 24-pixel padding gives 454 for the first button. The card's top is (720 - 214) / 2 =
    // 253, and 253 + 214 - 66 = 401. The added 90 and 22 move from each button's corner to its
    // centre.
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
    server.closeClient();
    ASSERT_TRUE(stepUntil([] { return !sessionState.disconnectMessage.empty(); }));
    // The test server takes one player at a time: let it let go of the old one.
    ASSERT_TRUE(server.waitForClientGone(2000ms));
    ui.frame(hud);
    EXPECT_TRUE(windowShown("Disconnected"));
    EXPECT_FALSE(windowShown("Dock"));
    EXPECT_FALSE(windowShown("ChatHud"));

    click(reconnectButton, hud);
    EXPECT_TRUE(sessionState.disconnectMessage.empty());
    EXPECT_TRUE(sessionState.connection.connected);
    // The reconnect shows up at the test server as another JOIN frame.
    EXPECT_TRUE(server.waitForFrame(testserver::type::JOIN, 2000ms, 2));
}

TEST_F(GameHudTest, FailedReconnectShowsTheErrorOnTheCard)
{
    connectClient();
    handleDisconnect("Server closed the connection.");
    // With the server gone, the Reconnect click must fail and leave its error on the card.
    server.stop();
    click(reconnectButton, hud);
    EXPECT_EQ(sessionState.disconnectMessage, "Could not connect to the game server.");
    ui.frame(hud);
    EXPECT_TRUE(windowShown("Disconnected"));
}

TEST_F(GameHudTest, QuitClosesTheConnectionAndAsksTheWindowToClose)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "no display (run under xvfb-run -a)";
    std::string error;
    ASSERT_TRUE(startWindowLibrary(error)) << error;
    // A hidden 64 x 64 window is made current, so the check below has a window whose close flag
    // the Quit click can set.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "hud", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);

    connectClient();
    joinDemoWorld();
    handleDisconnect("Kicked.");
    click(quitButton, hud);
    EXPECT_FALSE(sessionState.connection.connected);
    EXPECT_EQ(sessionState.connection.gameSocket, kInvalidSocket);
    EXPECT_TRUE(glfwWindowShouldClose(window));

    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
}

TEST_F(GameHudTest, TabFlipsThePlayerListAndEnterOpensTheChatUnlessTyping)
{
    connectClient();
    joinDemoWorld();
    pressKey(ImGuiKey_Tab, hud);
    // The first Tab hides the list, and with the pause menu open the second Tab changes nothing.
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
    click({304.0f + 2 * 68.0f + 30.0f, 670.0f}, hud); // the third square
    ImGuiWindow* hotbar = ImGui::FindWindowByName("Hotbar");
    ASSERT_NE(hotbar, nullptr);
    // Ten 60-pixel squares with 8-pixel gaps make 672 pixels. Centred on 1280, the bar starts at
    // 304, which is where the click above counts its 68-pixel steps from.
    EXPECT_FLOAT_EQ(hotbar->Size.x, 10 * 60.0f + 9 * 8.0f);

    // The key presses that follow happen with the pause menu open, with a player card open, or
    // while disconnected. None of them adds a request: only keys 1 and 0 and the click are
    // expected below.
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
    // Key 1 is the first slot, key 0 the tenth and the click the third, which gives ids 100, 109
    // and 102 in that order.
    EXPECT_EQ(equipRequests(), (std::vector<uint32_t> {kFirstToolId, kFirstToolId + 9, kFirstToolId + 2}));
}
