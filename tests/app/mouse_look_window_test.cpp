// Mouse look through a real window: pointer and button events go in through
// the X server, so GLFW's own button state and cursor mode take part, and
// each frame runs as the frame loop runs it.

#include "graphics/window.h"
#include "app/frame_loop.h"
#include "session/mouse_look.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "demo_game.h"
#include "game_window_fixture.h"
#include "support/window_keys.h"
#include "support/window_pointer.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "ui/screens.h"

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <functional>
#include <glm/vec2.hpp>
#include <imgui_internal.h>
#include <memory>
#include <string>

namespace {

// Where the pause menu's sidebar entries lie on a 1280 x 720 display.
constexpr int kSidebarX = 390;

class MouseLookWindowTest : public GameWindowTest {
protected:
    const char* windowTitle() const override { return "mouse look tests"; }
    void installClientCallbacks() override { glfwSetCursorPosCallback(window->handle, onCursorPos); }
    void afterHud() override { endIdleMouseLook(window->handle, interfaceState.pauseMenuOpen); }

    void SetUp() override
    {
        GameWindowTest::SetUp();
        if (window && !HasFatalFailure())
            frame();
    }

    void move(int x, int y)
    {
        pointer = {x, y};
        sendPointerMove(window->handle, x, y);
        frame();
    }
    void button(int which, bool pressed)
    {
        sendPointerButton(window->handle, which, pressed, pointer.x, pointer.y);
        frame();
    }
    int cursorMode() const { return glfwGetInputMode(window->handle, GLFW_CURSOR); }

    // A right-button drag across the middle of the game view.
    void startDrag()
    {
        move(1000, 300);
        button(GLFW_MOUSE_BUTTON_RIGHT, true);
        move(1010, 305);
        move(1030, 310);
        ASSERT_TRUE(sessionState.mouseLookActive);
        ASSERT_EQ(cursorMode(), GLFW_CURSOR_DISABLED);
    }

    // Moves the pointer down the sidebar until the interface shows the
    // entry under it, then clicks it; false when the pointer never got there.
    bool clickSidebarEntry(const char* label)
    {
        ImGuiWindow* sidebar = nullptr;
        for (ImGuiWindow* candidate : GImGui->Windows)
            if (std::string(candidate->Name).rfind("GameMenu/MenuSidebar", 0) == 0)
                sidebar = candidate;
        if (sidebar == nullptr)
            return false;
        ImGuiID entry = sidebar->GetID(label);
        for (int y = 140; y < 600; y += 6) {
            move(kSidebarX, y);
            frame(); // the hovered window follows the pointer one frame late
            if (GImGui->HoveredId == entry) {
                button(GLFW_MOUSE_BUTTON_LEFT, true);
                button(GLFW_MOUSE_BUTTON_LEFT, false);
                return true;
            }
        }
        return false;
    }

    struct {
        int x = 0, y = 0;
    } pointer;
};

TEST_F(MouseLookWindowTest, EscapeDuringADragLeavesTheMenuAFreePointer)
{
    startDrag();
    tapWindowKey(window->handle, GLFW_KEY_ESCAPE);
    frame();
    ASSERT_TRUE(interfaceState.pauseMenuOpen);
    EXPECT_FALSE(sessionState.mouseLookActive);

    // Moving on with the button still down starts no new drag over the menu.
    move(1040, 320);
    move(1060, 330);
    EXPECT_FALSE(sessionState.mouseLookActive);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);
    button(GLFW_MOUSE_BUTTON_RIGHT, false);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);

    // The pointer reaches the menu where it is put, so its entries work.
    ASSERT_TRUE(clickSidebarEntry("Resume"));
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
}

TEST_F(MouseLookWindowTest, ADragEndsWhenItsButtonIsUpOrACardOpensWithoutAMove)
{
    startDrag();
    // Released without a move after it: the next frame frees the pointer.
    button(GLFW_MOUSE_BUTTON_RIGHT, false);
    EXPECT_FALSE(sessionState.mouseLookActive);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);

    // A player card opening in the middle of a drag ends it, and the held
    // button starts none while the card is open.
    startDrag();
    openPlayerCard(2);
    frame();
    EXPECT_FALSE(sessionState.mouseLookActive);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);
    move(1050, 320);
    EXPECT_FALSE(sessionState.mouseLookActive);
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);

    // Closed again, the held button turns the camera as before.
    closePlayerCard();
    move(1060, 320);
    move(1070, 325);
    EXPECT_TRUE(sessionState.mouseLookActive);
}

// The loading card (a new world on its way) and the disconnected card (a
// kick) come up over a drag whose button stays held: the very frame that
// draws the card frees the pointer and stops the camera, and moving on with
// the button down turns nothing behind the card.
TEST_F(MouseLookWindowTest, EveryGameCardEndsADragAtOnce)
{
    struct Case {
        const char* card;
        std::function<void()> bringUp;
    };
    const Case cases[] = {
        {"loading", [] { dropCharacters(); }},
        {"disconnected", [this] {
             ASSERT_TRUE(server.send(testserver::kick("Bye.")));
             ASSERT_TRUE(stepUntil([] { return !sessionState.disconnectMessage.empty(); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        if (sessionState.localCharacter == nullptr) {
            server.send(testserver::worldState(testserver::DemoGame::world()));
            ASSERT_TRUE(stepUntil([] { return sessionState.localCharacter != nullptr; }));
            frame();
        }
        startDrag();
        // A turn under way, still to ease out.
        sessionState.rawLookDelta = sessionState.smoothedLookDelta = {12.0f, 3.0f};
        c.bringUp();
        ASSERT_NE(gameCardShown(), GameCard::None);

        frame();
        EXPECT_EQ(glfwGetMouseButton(window->handle, GLFW_MOUSE_BUTTON_RIGHT), GLFW_PRESS);
        EXPECT_FALSE(sessionState.mouseLookActive);
        EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);
        EXPECT_EQ(sessionState.rawLookDelta, glm::vec2(0.0f));
        EXPECT_EQ(sessionState.smoothedLookDelta, glm::vec2(0.0f));
        move(1080, 330);
        move(1100, 340);
        EXPECT_FALSE(sessionState.mouseLookActive);
        EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL);
        EXPECT_EQ(sessionState.rawLookDelta, glm::vec2(0.0f));
        button(GLFW_MOUSE_BUTTON_RIGHT, false);
    }
}

}
