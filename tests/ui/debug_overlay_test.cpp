#include "headless_ui.h"

#include "graphics/camera.h"
#include "script/script_output.h"
#include "session/client_state.h"
#include "ui/debug_overlay.h"
#include "ui/interface_switches.h"
#include "world/character.h"

#include <imgui_internal.h>

namespace {

class DebugOverlayTest : public GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        debugOverlayVisible = true;
    }

    std::string text() { return frameText([] { drawDebugOverlay(ImGui::GetIO()); }); }
};

TEST_F(DebugOverlayTest, OutsideAGameShowsOnlyFrameRateAndScriptOutput)
{
    std::string shown = text();
    EXPECT_NE(shown.find("FPS: "), std::string::npos);
    EXPECT_NE(shown.find("LocalScript print() output appears here."), std::string::npos);
    EXPECT_EQ(shown.find("=== CAMERA ==="), std::string::npos);

    appendScriptOutput("hello from a script");
    shown = text();
    EXPECT_NE(shown.find("hello from a script"), std::string::npos);
    EXPECT_EQ(shown.find("output appears here"), std::string::npos);

    debugOverlayVisible = false;
    EXPECT_EQ(text().find("FPS"), std::string::npos);
}

TEST_F(DebugOverlayTest, InAGameShowsCameraThenPlayerNetworkAndRemoteSections)
{
    appState = InGame;
    mainCamera.position = glm::vec3(1.5f, 2.25f, -3.0f);
    std::string shown = text();
    EXPECT_NE(shown.find("=== CAMERA ==="), std::string::npos);
    EXPECT_NE(shown.find("Position: (1.50, 2.25, -3.00)"), std::string::npos);
    EXPECT_NE(shown.find("Yaw: -90.00"), std::string::npos);
    EXPECT_EQ(shown.find("=== PLAYER (Local) ==="), std::string::npos);

    localCharacter = addCharacter(glm::vec3(4, 5, 6), false);
    localCharacter->yaw = 30.0f;
    localCharacter->targetYaw = 45.0f;
    remoteCharacters[9] = addCharacter(glm::vec3(-1, 0, 2), true);
    remoteCharacters[3] = addCharacter(glm::vec3(7, 0, 0), true);
    shown = text();
    EXPECT_NE(shown.find("=== PLAYER (Local) ==="), std::string::npos);
    EXPECT_NE(shown.find("Position: (4.00, 5.00, 6.00)"), std::string::npos);
    EXPECT_NE(shown.find("Internal Yaw: 30.00"), std::string::npos);
    EXPECT_NE(shown.find("Target Yaw: 45.00"), std::string::npos);
    EXPECT_EQ(shown.find("=== NETWORK ==="), std::string::npos);
    EXPECT_LT(shown.find("Player 3:"), shown.find("Player 9:"));
    EXPECT_NE(shown.find("  Pos: (-1.00, 0.00, 2.00)"), std::string::npos);

    connected = true;
    localPlayerId = 12;
    shown = text();
    EXPECT_NE(shown.find("Sending RotationY: 30.00"), std::string::npos);
    EXPECT_NE(shown.find("Player ID: 12"), std::string::npos);
}

TEST_F(DebugOverlayTest, OutputFollowsNewLinesOnlyWhileAtTheBottom)
{
    for (int i = 0; i < 60; ++i)
        appendScriptOutput("line " + std::to_string(i));
    text();
    text();
    ImGuiWindow* output = windowNamed("Debug Info/ScriptOutput");
    ASSERT_NE(output, nullptr);
    ASSERT_GT(output->ScrollMax.y, 0.0f);
    EXPECT_FLOAT_EQ(output->Scroll.y, output->ScrollMax.y);

    ImGui::SetScrollY(output, 0.0f);
    appendScriptOutput("newest");
    text();
    text();
    EXPECT_EQ(output->Scroll.y, 0.0f);
}

TEST_F(DebugOverlayTest, CloseButtonSwitchesTheOverlayOff)
{
    text();
    ImGuiWindow* window = windowNamed("Debug Info");
    ASSERT_NE(window, nullptr);
    ImGuiID close = window->GetID("#CLOSE");
    auto draw = [] { drawDebugOverlay(ImGui::GetIO()); };
    ImVec2 at(-1, window->Pos.y + 9);
    for (float x = window->Pos.x; x < window->Pos.x + window->Size.x && at.x < 0; x += 2) {
        io->MousePos = ImVec2(x, at.y);
        frame(draw);
        frame(draw);
        if (GImGui->HoveredId == close)
            at.x = x;
    }
    ASSERT_GT(at.x, 0.0f);
    click(at, draw);
    EXPECT_FALSE(debugOverlayVisible);
}

} // namespace
