// Keys reaching a joined game through a real window: events go in through
// the GLFW callbacks installed on it (the interface back end's and the
// client's key edge recorder), exactly as GLFW calls them while polling, and
// each frame runs as the frame loop runs it.

#include "app/frame_loop.h"
#include "graphics/window.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "session/chat.h"
#include "session/mouse_look.h"
#include "session/packet_type.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "game_window_fixture.h"
#include "support/window_keys.h"
#include "ui/chat_hud.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "ui/screens.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <lua.h>
#include <lualib.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t kFirstToolId = 300;

class KeyInputWindowTest : public GameWindowTest {
protected:
    const char* windowTitle() const override { return "key input tests"; }

    // Makes the server hold everything sent before this point.
    void flushToServer()
    {
        size_t before = server.frameCount(testserver::type::EQUIP_TOOL);
        uint32_t marker = 0x7fff0000;
        ASSERT_TRUE(sendPacket(sessionState.connection.gameSocket, uint8_t(PacketType::EQUIP_TOOL), &marker, sizeof(marker)));
        ASSERT_TRUE(server.waitForFrame(testserver::type::EQUIP_TOOL, 2000ms, before + 1));
    }

    void key(int glfwKey, int action) { sendWindowKey(window->handle, glfwKey, action); }
    void tapKey(int glfwKey) { tapWindowKey(window->handle, glfwKey); }
    void type(const char* text)
    {
        GLFWcharfun installed = glfwSetCharCallback(window->handle, nullptr);
        glfwSetCharCallback(window->handle, installed);
        for (const char* c = text; *c != '\0'; ++c)
            installed(window->handle, static_cast<unsigned char>(*c));
    }

    static void giveTools(size_t count) { giveToolSlots(kFirstToolId, count); }
    std::vector<uint32_t> equipRequests() const { return SessionTest::equipRequests(kFirstToolId, 10); }
    std::vector<std::string> chatSent() const
    {
        std::vector<std::string> texts;
        for (const auto& received : server.frames()) {
            // Sender id (4 bytes) and name (32 bytes), then the text field.
            if (received.type == testserver::type::CHAT && received.payload.size() > 36)
                texts.emplace_back(reinterpret_cast<const char*>(received.payload.data()) + 36);
        }
        return texts;
    }
    void listenToKeys()
    {
        letScriptsListen();
        sessionState.game.scriptRuntime->addScript({"Keys", -1, R"(
            listen(12, function(input) print("began", input.KeyCode) end)
            listen(13, function(input) print("ended", input.KeyCode) end)
        )", true});
        settle(2);
        scriptState.scriptOutputLines.clear();
    }

};

TEST_F(KeyInputWindowTest, KeysTappedWithinOneFrameCountOnceInTheClientsOwnChecks)
{
    giveTools(4);
    listenToKeys();
    frame();
    ASSERT_FALSE(interfaceState.debugOverlayVisible);

    // Each key down and up again between two frames: polling the key state
    // once a frame never sees any of them down.
    tapKey(GLFW_KEY_F3);
    tapKey(GLFW_KEY_3);
    tapKey(GLFW_KEY_A);
    frame();
    EXPECT_TRUE(interfaceState.debugOverlayVisible);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(interfaceState.debugOverlayVisible) << "one tap is one press";

    // Two taps of F3 in one frame switch the overlay twice.
    tapKey(GLFW_KEY_F3);
    tapKey(GLFW_KEY_F3);
    frame();
    EXPECT_TRUE(interfaceState.debugOverlayVisible);
    tapKey(GLFW_KEY_F3);
    frame();
    EXPECT_FALSE(interfaceState.debugOverlayVisible);

    flushToServer();
    EXPECT_EQ(equipRequests(), std::vector<uint32_t> {kFirstToolId + 2});
    // The scripts saw each tapped key of their table go down and then up,
    // once.
    stepUntil([] { return scriptState.scriptOutputLines.size() >= 4; });
    settle(5);
    std::vector<std::string> lines(scriptState.scriptOutputLines.begin(), scriptState.scriptOutputLines.end());
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    for (const char* keyCode : {"Three", "A"}) {
        auto at = [&](const std::string& what) {
            return std::find(lines.begin(), lines.end(), "[script] " + what + "\tEnum.KeyCode." + keyCode) -
                   lines.begin();
        };
        EXPECT_LT(at("began"), at("ended")) << keyCode << ": " << ::testing::PrintToString(lines);
        EXPECT_LT(at("ended"), 4) << keyCode << ": " << ::testing::PrintToString(lines);
    }

    // A tap of Escape ends a mouse-look drag.
    sessionState.mouseLookActive = true;
    tapKey(GLFW_KEY_ESCAPE);
    frame();
    EXPECT_FALSE(sessionState.mouseLookActive);
}

TEST_F(KeyInputWindowTest, AHeldKeyRepeatingCountsOnceAndItsReleaseOnce)
{
    giveTools(2);
    listenToKeys();
    key(GLFW_KEY_1, GLFW_PRESS);
    frame();
    for (int i = 0; i < 5; ++i) {
        key(GLFW_KEY_1, GLFW_REPEAT);
        frame();
    }
    key(GLFW_KEY_1, GLFW_RELEASE);
    frame();
    // A release with no press before it (a key held since before the
    // window had the keyboard) is no tap.
    key(GLFW_KEY_2, GLFW_RELEASE);
    frame();
    flushToServer();
    EXPECT_EQ(equipRequests(), std::vector<uint32_t> {kFirstToolId});
}

TEST_F(KeyInputWindowTest, EnterHeldThroughTheRepeatDelayLeavesTheChatOpenUntilReleased)
{
    frame();
    ASSERT_FALSE(interfaceState.chatInputActive);
    key(GLFW_KEY_ENTER, GLFW_PRESS);
    // Held for 0.8 s, with GLFW's repeats every other frame: well past the
    // interface library's repeat delay and several of its repeats.
    bool everClosed = false;
    for (int frames = 0; frames < 48; ++frames) {
        frame();
        ASSERT_TRUE(sessionState.disconnectMessage.empty()) << sessionState.disconnectMessage;
        if (frames >= 2 && !interfaceState.chatInputActive)
            everClosed = true;
        if (frames % 2 == 1)
            key(GLFW_KEY_ENTER, GLFW_REPEAT);
    }
    EXPECT_FALSE(everClosed) << "the repeating Enter submitted the chat";
    key(GLFW_KEY_ENTER, GLFW_RELEASE);
    frame();
    frame();
    EXPECT_TRUE(interfaceState.chatInputActive);
    EXPECT_TRUE(chatSent().empty());

    // Once released, Enter submits what was typed.
    type("hi");
    frame();
    tapKey(GLFW_KEY_ENTER);
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_FALSE(interfaceState.chatInputActive);
    ASSERT_TRUE(sessionState.disconnectMessage.empty()) << sessionState.disconnectMessage;
    ASSERT_TRUE(server.waitForFrame(testserver::type::CHAT, 2000ms));
    EXPECT_EQ(chatSent(), std::vector<std::string> {"hi"});
}

}
