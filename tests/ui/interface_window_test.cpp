// The interface on a real window: the library's GLFW and OpenGL 3 back ends
// as the client starts them, input arriving through the GLFW callbacks they
// installed, and frames drawn by Mesa and read back.

#include "interface_window.h"

#include "session/session_state.h"
#include "support/temp_dir.h"
#include "ui/debug_overlay.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "ui/menu_screens.h"
#include "ui/pause_menu.h"
#include "ui/screens.h"

#include <GLFW/glfw3.h>
#include <epoxy/gl.h>
#include <filesystem>
#include <imgui.h>
#include <imgui_internal.h>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

TEST_F(InterfaceWindowTest, EnterTappedWithinOneFrameSubmitsThePasswordScreen)
{
    sessionState.appState = AppState::PasswordLogin;
    auto draw = [&] { drawPasswordLogin(uiScale); };
    ImVec2 field;
    ASSERT_TRUE(pointAt("PlayerLogin", "##password", draw, field));
    mouseButton(GLFW_PRESS);
    frame(draw);
    mouseButton(GLFW_RELEASE);
    frame(draw);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the password field has the keyboard";

    // Down and up between two frames: the key-down state never shows it.
    tapKey(GLFW_KEY_ENTER);
    for (int i = 0; i < 3; ++i)
        frame(draw);
    EXPECT_TRUE(sessionState.errorShown);
    EXPECT_STREQ(sessionState.errorText, "Enter your username and password.");
}

TEST_F(InterfaceWindowTest, EscapeTappedWithinOneFrameOpensThePauseMenuAndTwoTapsCloseItAgain)
{
    sessionState.appState = AppState::InGame;
    auto draw = [&] { drawPauseMenu(uiScale); };
    frame(draw);
    ASSERT_FALSE(interfaceState.pauseMenuOpen);

    tapKey(GLFW_KEY_ESCAPE);
    frame(draw);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);
    for (int i = 0; i < 3; ++i)
        frame(draw);
    EXPECT_TRUE(interfaceState.pauseMenuOpen) << "one tap is one press";

    // Two taps in one frame: both presses arrive, in order, a frame apart.
    tapKey(GLFW_KEY_ESCAPE);
    tapKey(GLFW_KEY_ESCAPE);
    frame(draw);
    EXPECT_FALSE(interfaceState.pauseMenuOpen);
    for (int i = 0; i < 3; ++i)
        frame(draw);
    EXPECT_TRUE(interfaceState.pauseMenuOpen);
}

// The red channel of pixels given as RGB, in the same order.
std::vector<int> redOf(const std::vector<unsigned char>& rgb)
{
    std::vector<int> red(rgb.size() / 3);
    for (size_t i = 0; i < red.size(); ++i)
        red[i] = rgb[i * 3];
    return red;
}

// Sharpness across the vertical stem of an "l": the in-between greys on the
// stem's edges, per edge, over the rows through the middle of the stem. A
// glyph rasterised at the size drawn has at most about one partly covered
// pixel per edge; one stretched from a smaller size smears each edge over
// several.
struct StemRegion {
    int left, top, right, bottom;
};

double greysPerEdge(const std::vector<int>& red, StemRegion region)
{
    constexpr int kInk = 24;
    constexpr int kFull = 232;
    int inkTop = -1, inkBottom = -1;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
            if (red[static_cast<size_t>(y) * kWidth + x] > kInk) {
                inkTop = inkTop < 0 ? y : inkTop;
                inkBottom = y;
            }
    if (inkTop < 0)
        return -1.0;
    int height = inkBottom - inkTop + 1;
    int greys = 0, edges = 0;
    for (int y = inkTop + height * 3 / 10; y <= inkTop + height * 7 / 10; ++y) {
        bool inked = false;
        for (int x = region.left; x < region.right; ++x) {
            int value = red[static_cast<size_t>(y) * kWidth + x];
            greys += value > kInk && value < kFull ? 1 : 0;
            inked = inked || value > kInk;
        }
        edges += inked ? 2 : 0;
    }
    return edges == 0 ? -1.0 : static_cast<double>(greys) / edges;
}

TEST_F(InterfaceWindowTest, TitleAt28PixelsIsAsSharpAsBodyTextAt17)
{
    ASSERT_NE(interfaceState.boldFont, nullptr) << "DejaVu Sans Bold (fonts-dejavu-core)";
    auto draw = [&] {
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize({kWidth, kHeight});
        ImGui::Begin("Stems", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetCursorScreenPos({100.0f, 100.0f});
        ImGui::PushFont(interfaceState.boldFont, 28.0f);
        ImGui::TextUnformatted("l");
        ImGui::PopFont();
        ImGui::SetCursorScreenPos({300.0f, 100.0f});
        ImGui::TextUnformatted("l");
        ImGui::End();
    };
    for (int i = 0; i < 3; ++i)
        frame(draw);
    std::vector<int> red = redOf(target->rgbRows());
    double title = greysPerEdge(red, {90, 90, 150, 160});
    double body = greysPerEdge(red, {290, 90, 350, 160});
    ASSERT_GT(title, -1.0) << "the title's stem was not drawn";
    ASSERT_GT(body, -1.0) << "the body text's stem was not drawn";
    EXPECT_LE(title, 1.25);
    EXPECT_LE(title, body + 0.25) << "title " << title << " greys per edge, body " << body;

    // The measure tells a stretched glyph apart: the body text's stem
    // scaled up by 28/17 with filtering, as a 17-pixel glyph drawn at 28 is.
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    const int srcLeft = 290, srcRight = 350, srcTop = 90, srcBottom = 160;
    const float stretch = 28.0f / 17.0f;
    const int dstLeft = 500, dstTop = 90;
    const int dstRight = dstLeft + static_cast<int>((srcRight - srcLeft) * stretch);
    const int dstBottom = dstTop + static_cast<int>((srcBottom - srcTop) * stretch);
    glBlitFramebuffer(srcLeft, kHeight - srcBottom, srcRight, kHeight - srcTop, dstLeft, kHeight - dstBottom, dstRight,
                      kHeight - dstTop, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    red = redOf(target->rgbRows());
    double stretched = greysPerEdge(red, {dstLeft, dstTop, dstRight, dstBottom});
    EXPECT_GT(stretched, title + 0.4) << "stretched " << stretched << " greys per edge, title " << title;
}

}

// The library's window places are kept in "imgui.ini" in the runtime folder;
// a link planted under that name is replaced, never written through, and the
// file is read back at the next start.
TEST_F(InterfaceWindowTest, SettingsFileReplacesAPlantedLinkAndIsReadAtTheNextStart)
{
    const std::string settings = runtimeFolder.file("imgui.ini");
    const std::string precious = "[Window][Kept]\nPos=1,1\n";
    writeWholeFile(runtimeFolder.file("target"), precious);
    std::filesystem::create_symlink(runtimeFolder.file("target"), settings);

    frame([] {
        ImGui::SetNextWindowPos(ImVec2(321, 123));
        ImGui::Begin("Placed");
        ImGui::End();
    });
    saveInterfaceSettings();
    EXPECT_EQ(readWholeFile(runtimeFolder.file("target")), precious);
    EXPECT_FALSE(std::filesystem::is_symlink(settings));
    EXPECT_NE(readWholeFile(settings).find("[Window][Placed]\nPos=321,123\n"), std::string::npos)
        << readWholeFile(settings);

    stopInterface();
    startInterface(window->handle);
    ImVec2 position;
    frame([&] {
        ImGui::Begin("Placed");
        position = ImGui::GetWindowPos();
        ImGui::End();
    });
    EXPECT_EQ(position.x, 321.0f);
    EXPECT_EQ(position.y, 123.0f);
}

// A settings file written before the overlay's display size was kept beside
// its place: the place is the player's choice on the window they play in,
// so it stays where it is on a window of the same size, and a smaller window
// only brings it inside, collapsed or not. The size is kept from then on.
TEST_F(InterfaceWindowTest, OverlayPlaceKeptWithoutItsDisplaySizeCountsAsChosenOnThisWindow)
{
    struct Case {
        int width, height;
        bool collapsed;
        ImVec2 place;
    };
    const Case cases[] = {
        {1280, 720, false, {612, 284}},
        {640, 480, false, {640 - 400, 480 - 300}},
        {640, 480, true, {640 - 400, 480 - 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.collapsed ? ", collapsed" : ""));
        closeWindow();
        writeWholeFile(runtimeFolder.file("imgui.ini"), std::string("[Window][Debug Info]\nPos=612,284\nSize=400,300\n"
                                                                    "Collapsed=") +
                                                            (c.collapsed ? "1" : "0") + "\n\n");
        resetScreens();
        openWindow(c.width, c.height);
        interfaceState.debugOverlayVisible = true;
        auto draw = [] { drawDebugOverlay(ImGui::GetIO()); };
        for (int i = 0; i < 5; ++i)
            frame(draw);
        ImGuiWindow* overlay = windowNamed("Debug Info");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->Collapsed, c.collapsed);
        EXPECT_EQ(overlay->Pos.x, c.place.x);
        EXPECT_EQ(overlay->Pos.y, c.place.y);
        EXPECT_EQ(overlay->SizeFull.x, 400.0f);
        EXPECT_EQ(overlay->SizeFull.y, 300.0f);

        saveInterfaceSettings();
        std::string saved = readWholeFile(runtimeFolder.file("imgui.ini"));
        EXPECT_NE(saved.find("[DebugOverlay][Display]\nSize=" + std::to_string(c.width) + "," +
                             std::to_string(c.height) + "\n"),
                  std::string::npos)
            << saved;
    }
}
