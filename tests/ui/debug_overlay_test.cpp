/*
 * Drives the debug overlay through headless frames and checks what it draws and how its windows
 * behave. It covers the text shown before and during a game, how the script output pane follows
 * new lines, the size the overlay takes when first opened, its scale in a small window, the
 * display size kept in the settings file, and the close button. Every test starts with the overlay
 * switched on. text() renders one frame of drawDebugOverlay and returns its text, so whatever a
 * test sets on sessionState, graphicsState or interfaceState before a call shows up in that call's
 * result.
 */
#include "headless_ui.h"

#include "graphics/graphics_state.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "script/script_state.h"
#include "session/session_state.h"
#include "ui/debug_overlay.h"
#include "ui/interface_state.h"
#include "world/character.h"

#include <imgui_internal.h>

namespace {

class DebugOverlayTest : public GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        // Switched on after the base setup, so each test starts with the overlay shown; a test
        // that wants it hidden turns the flag off itself.
        interfaceState.debugOverlayVisible = true;
    }

    // Each call is a whole new frame with only the overlay drawn in it. Calling twice in a row
    // lets window sizes and scrolling settle before they are read.
    std::string text() { return frameText([] { drawDebugOverlay(ImGui::GetIO()); }); }
};

// The app state is left as the fixture sets it, so no camera, player or network section should
// appear.
TEST_F(DebugOverlayTest, OutsideAGameShowsOnlyFrameRateAndScriptOutput)
{
    std::string shown = text();
    EXPECT_NE(shown.find("FPS: "), std::string::npos);
    EXPECT_NE(shown.find("LocalScript print() output appears here."), std::string::npos);
    EXPECT_EQ(shown.find("=== CAMERA ==="), std::string::npos);

    // The first appended line replaces the placeholder, so the placeholder text must be gone.
    appendScriptOutput("hello from a script");
    shown = text();
    EXPECT_NE(shown.find("hello from a script"), std::string::npos);
    EXPECT_EQ(shown.find("output appears here"), std::string::npos);

    // Hidden, the overlay draws nothing at all, not even the frame rate.
    interfaceState.debugOverlayVisible = false;
    EXPECT_EQ(text().find("FPS"), std::string::npos);
}

TEST_F(DebugOverlayTest, InAGameShowsCameraThenPlayerNetworkAndRemoteSections)
{
    // Being in a game is enough for the camera section; with no local character yet, there is no
    // player section.
    sessionState.appState = AppState::InGame;
    graphicsState.mainCamera.position = glm::vec3(1.5f, 2.25f, -3.0f);
    std::string shown = text();
    EXPECT_NE(shown.find("=== CAMERA ==="), std::string::npos);
    EXPECT_NE(shown.find("Position: (1.50, 2.25, -3.00)"), std::string::npos);
    // The test never sets the yaw, so -90 is the camera's own value.
    EXPECT_NE(shown.find("Yaw: -90.00"), std::string::npos);
    EXPECT_EQ(shown.find("=== PLAYER (Local) ==="), std::string::npos);

    sessionState.localCharacter = addCharacter(glm::vec3(4, 5, 6), false);
    sessionState.localCharacter->yaw = 30.0f;
    sessionState.localCharacter->targetYaw = 45.0f;
    // Ids are inserted as 9 then 3; the ordering check below expects 3 to be listed first,
    // whatever the insertion order.
    sessionState.remoteCharacters[9] = addCharacter(glm::vec3(-1, 0, 2), true);
    sessionState.remoteCharacters[3] = addCharacter(glm::vec3(7, 0, 0), true);
    shown = text();
    EXPECT_NE(shown.find("=== PLAYER (Local) ==="), std::string::npos);
    EXPECT_NE(shown.find("Position: (4.00, 5.00, 6.00)"), std::string::npos);
    EXPECT_NE(shown.find("Internal Yaw: 30.00"), std::string::npos);
    EXPECT_NE(shown.find("Target Yaw: 45.00"), std::string::npos);
    // Not connected yet, so there is no network section.
    EXPECT_EQ(shown.find("=== NETWORK ==="), std::string::npos);
    EXPECT_LT(shown.find("Player 3:"), shown.find("Player 9:"));
    EXPECT_NE(shown.find("  Pos: (-1.00, 0.00, 2.00)"), std::string::npos);

    // Once connected, the rotation sent is the character's yaw of 30, not its target of 45.
    sessionState.connection.connected = true;
    sessionState.connection.localPlayerId = 12;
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
    // Sixty lines must overflow the pane; otherwise both values would be zero and the bottom check
    // would pass trivially.
    ASSERT_GT(output->ScrollMax.y, 0.0f);
    EXPECT_FLOAT_EQ(output->Scroll.y, output->ScrollMax.y);

    // Scrolled to the top by hand, the pane must stay there when a new line arrives.
    ImGui::SetScrollY(output, 0.0f);
    appendScriptOutput("newest");
    text();
    text();
    EXPECT_EQ(output->Scroll.y, 0.0f);
}

// The first time it opens, whether in a game or before one, the overlay
// shows every section of a game with a connection and another player
// without scrolling, in both languages and at both ends of the usual scales,
// on a window tall enough for that (the layout tests check that it fits
// smaller ones).
TEST_F(DebugOverlayTest, FirstUseSizeShowsEverySectionOfAGameWhereThereIsRoom)
{
    struct Case {
        float uiScale;
        bool english;
        bool openedBeforeTheGame;
    };
    // English and Vietnamese at scales 1 and 1.85, plus Vietnamese opened during sign-in, before
    // any game sections exist.
    for (Case c : {Case {1.0f, true, false}, Case {1.0f, false, false}, Case {1.85f, true, false},
                   Case {1.85f, false, false}, Case {1.0f, false, true}, Case {1.85f, false, true}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.uiScale << (c.english ? " English" : " Vietnamese")
                                        << (c.openedBeforeTheGame ? ", opened before the game" : ""));
        useClientLook(c.uiScale);
        // 1600 pixels per unit of scale, for example 2960 at 1.85, so the window has room for
        // every section.
        io->DisplaySize.y = 1600.0f * c.uiScale;
        localisationState.englishUi = c.english;
        auto draw = [] { drawDebugOverlay(ImGui::GetIO()); };
        sessionState.appState = AppState::SignIn;
        // This frame gives the overlay its first size while only the sign-in sections exist; the
        // in-game frames below must still fit.
        if (c.openedBeforeTheGame)
            frame(draw);
        sessionState.appState = AppState::InGame;
        sessionState.connection.connected = true;
        sessionState.connection.localPlayerId = 1;
        // The characters are created in the first case and reused by the later ones, because
        // nothing clears them between cases.
        if (sessionState.localCharacter == nullptr) {
            // Negative four-digit coordinates give the position lines many characters.
            sessionState.localCharacter = addCharacter(glm::vec3(-1000, 5, -1000), false);
            sessionState.remoteCharacters[2] = addCharacter(glm::vec3(30, 5, 30), true);
        }
        graphicsState.mainCamera.position = glm::vec3(-1000.0f, 20.0f, -1000.0f);
        for (int i = 0; i < 3; ++i)
            frame(draw);
        ImGuiWindow* window = windowNamed("Debug Info");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->ScrollMax.x, 0.0f) << "window " << window->Size.x << " x " << window->Size.y;
        EXPECT_EQ(window->ScrollMax.y, 0.0f) << "window " << window->Size.x << " x " << window->Size.y;
        // Not needlessly large either: no more than a few lines to spare.
        EXPECT_LT(window->Size.y - window->ContentSize.y - 2.0f * ImGui::GetStyle().WindowPadding.y,
                  5.0f * ImGui::GetTextLineHeightWithSpacing());

        std::string shown = text();
        EXPECT_NE(shown.find(c.english ? "Script output" : "Kết quả script"), std::string::npos);
        EXPECT_NE(shown.find(c.english ? "LocalScript print() output appears here."
                                       : "Kết quả print() của LocalScript hiện ở đây."),
                  std::string::npos);
    }
}

// In a window too small for the HUD at the interface scale, the overlay is
// drawn at the HUD's scale: its frame rate and the script output's header
// show without scrolling in a window as small as 320 x 240.
TEST_F(DebugOverlayTest, ASmallWindowShowsItAtTheHudsScale)
{
    for (float uiScale : {1.0f, 1.85f}) {
        SCOPED_TRACE(uiScale);
        useClientLook(uiScale);
        io->DisplaySize = {320.0f, 240.0f};
        interfaceState.debugOverlayVisible = true;
        auto draw = [] { drawDebugOverlay(ImGui::GetIO()); };
        for (int i = 0; i < 3; ++i)
            frame(draw);
        ImGuiWindow* window = windowNamed("Debug Info");
        ASSERT_NE(window, nullptr);
        // The overlay keeps the interface font's size at scale 1, even when uiScale is 1.85.
        EXPECT_FLOAT_EQ(window->FontRefSize, 17.0f) << "the interface font at scale 1";
        // With ###, the id comes only from the part after it, so it is the same in both languages.
        ImGuiID header = window->GetID("Script output###ScriptOutput");
        ImVec2 found = findItem(header, window->Pos.x + window->Size.x / 2, draw);
        // The header's vertical position must lie strictly inside the window, so it shows without
        // scrolling.
        EXPECT_GT(found.y, window->Pos.y);
        EXPECT_LT(found.y, window->Pos.y + window->Size.y);
    }
}

// The display size kept beside the overlay's place comes back from the
// settings file; what is not a plausible size there is not remembered.
TEST_F(DebugOverlayTest, SettingsKeepThePlacesDisplaySize)
{
    struct Case {
        const char* line;
        ImVec2 read;
    };
    // Only the first line holds a plausible size; negative, huge, single-number and non-numeric
    // values must all read as 0, 0.
    for (Case c : {Case {"Size=1920,1080", {1920, 1080}}, Case {"Size=-5,600", {0, 0}},
                   Case {"Size=99999999,600", {0, 0}}, Case {"Size=1024", {0, 0}}, Case {"Size=abc", {0, 0}}}) {
        SCOPED_TRACE(c.line);
        // A new interface for each case, so no settings handler or loaded value carries over.
        ui.reset();
        ui = std::make_unique<HeadlessInterface>();
        // Cleared first, so a value left from a previous case cannot satisfy the check.
        interfaceState.debugOverlayDisplay = {0, 0};
        // Registered before the load, because a section without a handler is skipped.
        addDebugOverlaySettings();
        std::string settings = std::string("[DebugOverlay][Display]\n") + c.line + "\n";
        ImGui::LoadIniSettingsFromMemory(settings.c_str(), settings.size());
        EXPECT_EQ(interfaceState.debugOverlayDisplay.x, c.read.x);
        EXPECT_EQ(interfaceState.debugOverlayDisplay.y, c.read.y);
    }
    // Written back once the overlay has been shown on a display.
    text();
    // The headless display is 1280 x 720, and that is the size expected back in the saved text.
    EXPECT_NE(std::string(ImGui::SaveIniSettingsToMemory()).find("[DebugOverlay][Display]\nSize=1280,720\n"),
              std::string::npos);
}

TEST_F(DebugOverlayTest, CloseButtonSwitchesTheOverlayOff)
{
    text();
    ImGuiWindow* window = windowNamed("Debug Info");
    ASSERT_NE(window, nullptr);
    // #CLOSE is the id Dear ImGui gives a window's title-bar close button.
    ImGuiID close = window->GetID("#CLOSE");
    auto draw = [] { drawDebugOverlay(ImGui::GetIO()); };
    // The scan runs along a row 9 pixels below the window's top, inside the title bar, stepping 2
    // pixels at a time until the button reports being hovered.
    ImVec2 at(-1, window->Pos.y + 9);
    for (float x = window->Pos.x; x < window->Pos.x + window->Size.x && at.x < 0; x += 2) {
        io->MousePos = ImVec2(x, at.y);
        frame(draw);
        // Two frames at each position, so the hover state reflects the new mouse position.
        frame(draw);
        if (GImGui->HoveredId == close)
            at.x = x;
    }
    // at.x is still -1 if the scan never found the button.
    ASSERT_GT(at.x, 0.0f);
    click(at, draw);
    EXPECT_FALSE(interfaceState.debugOverlayVisible);
}

} // namespace
