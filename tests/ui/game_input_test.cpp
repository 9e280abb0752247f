/*
 * Exercises handleGameInput and pickPartUnderMouse in a session that is connected and has joined
 * the demo world. A click goes first to a script button under the mouse, then to a name tag, then
 * to a world part, which sends PART_CLICK, and otherwise to the sky, which sends TOOL_ACTIVATE for
 * the first equipped tool. A pause menu, an open player card, a window under the mouse or a lost
 * connection each stop anything from being sent. Scripts hear keys and clicks, along with whether
 * the interface took them. Each test flushes the client and reads the frames the test server
 * received.
 */
#include "interface_session.h"
#include "graphics/graphics_state.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "script/signal_ids.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/game_input.h"
#include "ui/interface_state.h"
#include "world/character.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstring>
#include <lua.h>
#include <lualib.h>

namespace {

class GameInputTest : public InterfaceSessionTest {
protected:
    void SetUp() override
    {
        InterfaceSessionTest::SetUp();
        // The world and the local character exist only after both calls, in this order.
        connectClient();
        joinDemoWorld();
        // Tag rectangles left from the join frames could otherwise catch a click aimed at the
        // world.
        interfaceState.nameTagRects.clear();
    }

    // The camera straight above `target`, looking down at it through the
    // middle of the display.
    static void lookDownAt(glm::vec3 target)
    {
        // A pitch of -89.9 rather than -90 keeps the view direction off the up vector, which a
        // look-at camera cannot use.
        graphicsState.mainCamera = Camera(target + glm::vec3(0.0f, 20.0f, 0.0f), {0.0f, 1.0f, 0.0f}, -90.0f, -89.9f);
    }
    static void lookAtTheSky()
    {
        // From (40, 5, 40), looking 89 degrees up, the ray through the middle of the display hits
        // no part.
        graphicsState.mainCamera = Camera({40.0f, 5.0f, 40.0f}, {0.0f, 1.0f, 0.0f}, -90.0f, 89.0f);
    }

    static ToolSlot tool(uint32_t id, bool equipped)
    {
        ToolSlot slot {};
        slot.toolId = id;
        std::strcpy(slot.name, "Tool");
        // The slot stores equipped as 0 or 1.
        slot.equipped = equipped ? 1 : 0;
        return slot;
    }

    void clickMiddle() { click(middle, [] { handleGameInput(1.0f); }); }

    // The index the PART_CLICK payload is compared against.
    int partIndex(const std::string& name) const { return static_cast<int>(findPart(name) - &parts[0]); }

    // The first four payload bytes of each frame of `type`, in the order the server received them.
    std::vector<uint32_t> sentIds(uint8_t type) const
    {
        std::vector<uint32_t> ids;
        for (const auto& frame : server.frames()) {
            if (frame.type == type)
                ids.push_back(testserver::u32At(frame.payload, 0));
        }
        return ids;
    }

    // The centre of the 1280 x 720 display.
    const ImVec2 middle {640.0f, 360.0f};
};

}

TEST_F(GameInputTest, WorldClickOnAPartSendsOnlyPartClick)
{
    lookDownAt({40.0f, 0.0f, 40.0f});
    // Picking needs a mouse position on the display, so -1 comes back until a frame has placed the
    // mouse there.
    EXPECT_EQ(pickPartUnderMouse(), -1); // the mouse has not moved onto the display yet
    clickMiddle();
    flushToServer();
    // Only the baseplate straight below gets a click, and no tool fires.
    EXPECT_EQ(sentIds(testserver::type::PART_CLICK), std::vector<uint32_t> {static_cast<uint32_t>(partIndex("Baseplate"))});
    EXPECT_EQ(sentCount(testserver::type::TOOL_ACTIVATE), 0u);
}

TEST_F(GameInputTest, SkyClickFiresOnlyTheFirstEquippedTool)
{
    // Slot 3 is not equipped, so 5 is the first equipped tool, and 6 never fires.
    sessionState.game.toolSlots = {tool(3, false), tool(5, true), tool(6, true)};
    lookAtTheSky();
    clickMiddle();
    flushToServer();
    EXPECT_EQ(sentCount(testserver::type::PART_CLICK), 0u);
    EXPECT_EQ(sentIds(testserver::type::TOOL_ACTIVATE), std::vector<uint32_t> {5u});
}

TEST_F(GameInputTest, CharactersAreNeverPicked)
{
    ASSERT_NE(sessionState.localCharacter, nullptr);
    glm::vec3 body = sessionState.localCharacter->getPosition();
    RaycastHit hit;
    // The ray does reach the body, so a miss from the picker comes from leaving characters out,
    // not from empty space.
    ASSERT_TRUE(physics.raycast(body + glm::vec3(0, 20, 0), body, hit));
    ASSERT_EQ(hit.part->name, "HumanoidRootPart"); // the ray below does hit the body
    lookDownAt(body);
    // Moves the mouse onto the display without pressing, so that the pick below has a position.
    ui.frameWithMouse(middle, false, [] {});
    EXPECT_EQ(pickPartUnderMouse(), -1);
    clickMiddle();
    flushToServer();
    EXPECT_EQ(sentCount(testserver::type::PART_CLICK), 0u);
}

TEST_F(GameInputTest, NameTagClickOpensTheCardAndSendsNothing)
{
    sessionState.game.toolSlots = {tool(5, true)};
    lookDownAt({40.0f, 0.0f, 40.0f});
    // The click lands exactly on the tag's right edge.
    interfaceState.nameTagRects = {{7, 100.0f, 100.0f, 200.0f, 120.0f}, {2, 500.0f, 350.0f, middle.x, 370.0f}};
    // A point on the right edge counts as inside, so player 2's card opens and the tag takes the
    // click, even though a tool is equipped.
    clickMiddle();
    flushToServer();
    EXPECT_EQ(sessionState.playerCard.playerId, 2);
    EXPECT_EQ(sentCount(testserver::type::PART_CLICK), 0u);
    EXPECT_EQ(sentCount(testserver::type::TOOL_ACTIVATE), 0u);
}

TEST_F(GameInputTest, ClicksAreIgnoredWhileAMenuACardOrAWindowHasTheMouse)
{
    sessionState.game.toolSlots = {tool(5, true)};
    lookDownAt({40.0f, 0.0f, 40.0f});
    interfaceState.pauseMenuOpen = true;
    clickMiddle();
    interfaceState.pauseMenuOpen = false;
    sessionState.playerCard.playerId = 4; // a card is open
    clickMiddle();
    closePlayerCard();
    click(middle, [] {
        // The window covers the middle, so the mouse is over it when the click lands.
        ImGui::SetNextWindowPos({600.0f, 300.0f});
        ImGui::SetNextWindowSize({100.0f, 100.0f});
        ImGui::Begin("Over the world", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
        handleGameInput(1.0f);
    });
    flushToServer();
    EXPECT_EQ(sentCount(testserver::type::PART_CLICK), 0u);
    EXPECT_EQ(sentCount(testserver::type::TOOL_ACTIVATE), 0u);
}

TEST_F(GameInputTest, NothingIsSentWithoutAConnection)
{
    sessionState.game.toolSlots = {tool(5, true)};
    lookDownAt({40.0f, 0.0f, 40.0f});
    ui.frameWithMouse(middle, false, [] {});
    // Picking still works here; only sending depends on the connection.
    int picked = pickPartUnderMouse();
    EXPECT_EQ(picked, partIndex("Baseplate"));
    sessionState.connection.connected = false;
    clickMiddle();
    sessionState.connection.connected = true;
    flushToServer();
    EXPECT_EQ(sentCount(testserver::type::PART_CLICK), 0u);
    EXPECT_EQ(sentCount(testserver::type::TOOL_ACTIVATE), 0u);
}

TEST_F(GameInputTest, ScriptsHearKeysAndClicksAndWhetherTheInterfaceTookThem)
{
    letScriptsListen();
    scriptState.scriptOutputLines.clear();
    sessionState.game.scriptRuntime->addScript({"Input", -1, R"(
        local function report(what)
            return function(input, gameProcessed)
                print(what, input.KeyCode, input.UserInputType, gameProcessed)
            end
        end
        listen(12, report("began"))
        listen(13, report("ended"))
    )", true});
    // Runs the script so that its listeners are connected before any input arrives.
    settle(2);

    auto input = [] { handleGameInput(1.0f); };
    pressKey(ImGuiKey_A, input);
    interfaceState.pauseMenuOpen = true;
    // The pause menu is open, so the Space lines report true for gameProcessed.
    pressKey(ImGuiKey_Space, input);
    interfaceState.pauseMenuOpen = false;
    lookAtTheSky();
    clickMiddle();
    interfaceState.nameTagRects = {{2, 600.0f, 340.0f, 680.0f, 380.0f}};
    // A name tag now covers the middle, so this click reports true, while the sky click before it
    // reported false.
    clickMiddle();
    // Lets the queued signals reach the script before its output is read.
    settle(2);

    std::vector<std::string> lines(scriptState.scriptOutputLines.begin(), scriptState.scriptOutputLines.end());
    // Each click produces only a began line, while each key produces both began and ended lines.
    EXPECT_EQ(lines, (std::vector<std::string> {
                         "[script] began\tEnum.KeyCode.A\tEnum.UserInputType.Keyboard\tfalse",
                         "[script] ended\tEnum.KeyCode.A\tEnum.UserInputType.Keyboard\tfalse",
                         "[script] began\tEnum.KeyCode.Space\tEnum.UserInputType.Keyboard\ttrue",
                         "[script] ended\tEnum.KeyCode.Space\tEnum.UserInputType.Keyboard\ttrue",
                         "[script] began\tEnum.KeyCode.Unknown\tEnum.UserInputType.MouseButton1\tfalse",
                         "[script] began\tEnum.KeyCode.Unknown\tEnum.UserInputType.MouseButton1\ttrue",
                     }));
}

TEST_F(GameInputTest, ScriptButtonUnderTheMouseTakesTheClickBeforeTheWorld)
{
    ASSERT_TRUE(sessionState.game.scriptRuntime);
    scriptState.scriptOutputLines.clear();
    // At UI scale 2 the middle of the display is (320, 180) in script units.
    sessionState.game.scriptRuntime->addScript({"Gui", -1, R"(
        local gui = Instance.new("ScreenGui")
        gui.Parent = game.Players.LocalPlayer.PlayerGui
        local button = Instance.new("TextButton")
        button.Position = UDim2.new(0, 300, 0, 160)
        button.Size = UDim2.new(0, 40, 0, 40)
        button.Parent = gui
        button.MouseButton1Click:Connect(function() print("button clicked") end)
    )", true});
    settle(2);
    lookDownAt({40.0f, 0.0f, 40.0f});
    // At scale 2 the middle (640, 360) becomes (320, 180), inside the button's 300 to 340 by 160
    // to 200.
    click(middle, [] { handleGameInput(2.0f); });
    // 700 / 2 = 350 lies past the button's right edge at 340, so this click reaches the part
    // below.
    click({700.0f, 360.0f}, [] { handleGameInput(2.0f); });
    flushToServer();
    settle(2);

    std::vector<std::string> lines(scriptState.scriptOutputLines.begin(), scriptState.scriptOutputLines.end());
    EXPECT_EQ(lines, std::vector<std::string> {"[Gui] button clicked"});
    EXPECT_EQ(sentCount(testserver::type::PART_CLICK), 1u) << "only the click beside the button reaches the world";
}
