// The Disconnected card on a real window with a reason of any length: the
// whole reason reads above the buttons, inside the card, and the card and
// its buttons lie inside the window at every size and scale; a reason longer
// than the window scrolls in its own region.

#include "interface_window.h"

#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "session/session_state.h"
#include "ui/connection_cards.h"

#include <GLFW/glfw3.h>
#include <algorithm>
#include <functional>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

namespace {

// A muted text pixel over the card: blue above green above red, as the
// muted colour is; the title and the Quit label are white (grey when
// smoothed), Reconnect's fill is green above blue.
bool mutedTextPixel(const unsigned char* rgb)
{
    int r = rgb[0], g = rgb[1], b = rgb[2];
    return b >= 70 && b - r >= 20 && b - g >= 12;
}

// The lowest row of the frame where reason text shows between the card's
// left and right edges; -1 when there is none.
int lowestReasonRow(const std::vector<unsigned char>& rgb, int width, const ImGuiWindow* card)
{
    int left = static_cast<int>(card->Pos.x);
    int right = static_cast<int>(card->Pos.x + card->Size.x);
    int top = static_cast<int>(card->Pos.y);
    int bottom = static_cast<int>(card->Pos.y + card->Size.y);
    int lowest = -1;
    for (int y = std::max(top, 0); y < bottom; ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            if (mutedTextPixel(&rgb[(static_cast<size_t>(y) * width + x) * 3]))
                lowest = y;
    return lowest;
}

class DisconnectedCardWindowTest : public InterfaceWindowTest {
protected:
    // The card and its reason region lie inside the window, the reason
    // wrapped and above the buttons, both of which the mouse finds.
    void expectCardInside(ImVec2 display, const std::function<void()>& draw)
    {
        ImGuiWindow* card = windowNamed("Disconnected/DisconnectedCard");
        ImGuiWindow* reason = reasonRegion();
        ASSERT_NE(card, nullptr);
        ASSERT_NE(reason, nullptr);
        EXPECT_GE(card->Pos.x, 0.0f);
        EXPECT_GE(card->Pos.y, 0.0f);
        EXPECT_LE(card->Pos.x + card->Size.x, display.x);
        EXPECT_LE(card->Pos.y + card->Size.y, display.y);
        EXPECT_TRUE(card->Rect().Contains(reason->Rect()));
        EXPECT_GT(reason->Size.y, 0.0f);
        EXPECT_LE(reason->ContentSize.x, reason->Size.x);
        for (float part : {0.25f, 0.75f}) {
            ImVec2 button;
            ASSERT_TRUE(pointAt(card->Name, part < 0.5f ? "Quit" : "Reconnect", draw, button,
                                card->Pos.x + card->Size.x * part));
            EXPECT_LE(reason->Rect().Max.y, button.y);
            EXPECT_LE(button.y + 10.0f, display.y);
        }
        mouseTo({-100.0f, -100.0f});
        frame(draw);
    }

    static ImGuiWindow* reasonRegion()
    {
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string(window->Name).rfind("Disconnected/DisconnectedCard", 0) == 0 &&
                std::string(window->Name).find("/Reason") != std::string::npos)
                return window;
        return nullptr;
    }
    void scrollWheel(double steps)
    {
        GLFWscrollfun installed = glfwSetScrollCallback(window->handle, nullptr);
        glfwSetScrollCallback(window->handle, installed);
        installed(window->handle, 0.0, steps);
    }
};

const std::string kSevenLines = "Banned for 7 days.\nReason: spamming chat\nAppeal on the website\n"
                                "Moderator: Tom\nCase 12345\nUntil 22 December\nPlay fair.";
const std::string kLongWord(120, 'W');

std::string hugeReason()
{
    std::string reason;
    for (int line = 1; line <= 150; ++line)
        reason += "Line " + std::to_string(line) + " of a reason longer than any window\n";
    return reason + "The last line.";
}

}

TEST_F(DisconnectedCardWindowTest, WholeReasonReadsAboveTheButtonsInsideTheWindow)
{
    struct Case {
        int width, height;
        float scale;
        const char* what;
        std::string reason;
        bool english;
        bool scrolls;
    };
    const Case cases[] = {
        {640, 480, 1.0f, "seven lines", kSevenLines, true, false},
        {640, 480, 1.85f, "seven lines", kSevenLines, false, false},
        {1280, 720, 1.0f, "seven lines", kSevenLines, false, false},
        {1280, 720, 1.85f, "seven lines", kSevenLines, true, false},
        {640, 480, 1.0f, "a 120-character word", kLongWord, false, false},
        {640, 480, 1.85f, "a 120-character word", kLongWord, true, false},
        {1280, 720, 1.0f, "a 120-character word", kLongWord, true, false},
        {1280, 720, 1.85f, "a 120-character word", kLongWord, false, false},
        {640, 480, 1.85f, "150 lines", hugeReason(), true, true},
        {1280, 720, 1.0f, "150 lines", hugeReason(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " in " << c.width << "x" << c.height << " at " << c.scale
                                        << (c.english ? ", English" : ", Vietnamese"));
        closeWindow();
        resetScreens();
        openWindow(c.width, c.height);
        useScale(c.scale);
        localisationState.englishUi = c.english;
        sessionState.appState = AppState::InGame;
        // As the kick message arrives.
        sessionState.disconnectMessage = translate("Removed from the game: ") + c.reason;
        auto draw = [&] { drawDisconnectedCard(uiScale); };
        for (int i = 0; i < 5; ++i)
            frame(draw);

        ImGuiWindow* card = windowNamed("Disconnected/DisconnectedCard");
        ImGuiWindow* reason = reasonRegion();
        ASSERT_NE(card, nullptr);
        ASSERT_NE(reason, nullptr);
        const ImRect cardRect = card->Rect();
        const ImRect reasonRect = reason->Rect();
        EXPECT_GE(cardRect.Min.x, 0.0f);
        EXPECT_GE(cardRect.Min.y, 0.0f);
        EXPECT_LE(cardRect.Max.x, static_cast<float>(c.width));
        EXPECT_LE(cardRect.Max.y, static_cast<float>(c.height));
        EXPECT_TRUE(cardRect.Contains(reasonRect));
        // Wrapped within the card: nothing to scroll sideways.
        EXPECT_LE(reason->ContentSize.x, reason->Size.x);

        ImVec2 quit, reconnect;
        ASSERT_TRUE(pointAt(card->Name, "Quit", draw, quit, cardRect.Min.x + cardRect.GetWidth() * 0.25f));
        ASSERT_TRUE(pointAt(card->Name, "Reconnect", draw, reconnect, cardRect.Min.x + cardRect.GetWidth() * 0.75f));
        // pointAt stops within 3 pixels of a button's top.
        const float buttonsTop = std::min(quit.y, reconnect.y) - 3.0f;
        EXPECT_LE(reasonRect.Max.y, buttonsTop);

        if (c.scrolls) {
            EXPECT_GT(reason->ScrollMax.y, 0.0f);
            // The wheel over the reason scrolls it to its last line.
            mouseTo(reasonRect.GetCenter());
            for (int i = 0; i < 200 && reason->Scroll.y < reason->ScrollMax.y; ++i) {
                scrollWheel(-5.0);
                frame(draw);
            }
            EXPECT_EQ(reason->Scroll.y, reason->ScrollMax.y);
        } else {
            EXPECT_EQ(reason->ScrollMax.y, 0.0f) << "the reason's last lines are cut off";
        }
        mouseTo({-100.0f, -100.0f});
        frame(draw);
        frame(draw);
        int lowest = lowestReasonRow(target->rgbRows(), c.width, card);
        ASSERT_GE(lowest, 0) << "no reason text drawn";
        EXPECT_LT(static_cast<float>(lowest), buttonsTop) << "reason text under the buttons";

        // The buttons answer the mouse: Quit closes the client. Pressed
        // below its top edge, where pointAt stopped.
        clickAt({quit.x, quit.y + 10.0f}, draw);
        EXPECT_TRUE(glfwWindowShouldClose(window->handle));
    }
}

// A hostile server's kick reason is raw bytes: broken UTF-8, control
// characters, direction marks, line breaks or one word without a break (the
// wire takes 127 bytes; a reconnect's own error may be longer). The card
// draws any of them wrapped inside itself, inside the window, with the
// buttons under it.
TEST_F(DisconnectedCardWindowTest, HostileReasonsStayInsideTheCardAtEverySize)
{
    const std::pair<const char*, std::string> reasons[] = {
        {"broken UTF-8",
         std::string("\xff\xfe\xc3\x28 \xe2\x82 \xf0\x9f\x98 \xc0\xaf\xed\xa0\x80", 22) + std::string(100, '\x80')},
        {"control characters", "a\x01\x02\x1b[31mred\x7f\r\tb\x08\x0b\x0c" + std::string(100, '\x07')},
        {"direction marks",
         "\xe2\x80\xae" "evil\xe2\x80\xac \xe2\x80\x8fmark \xe2\x81\xa6iso\xe2\x81\xa9 " + std::string(40, 'x')},
        {"127 line breaks", std::string(127, '\n')},
        {"64 KB of line breaks", std::string(65536, '\n')},
        {"a 64 KB word", std::string(65536, 'W')},
    };
    // Down to a window smaller than the card at scale 1.
    const std::pair<ImVec2, float> sizes[] = {
        {{320, 240}, 1.0f}, {{640, 480}, 1.85f}, {{1280, 720}, 1.0f}, {{1280, 720}, 1.85f}};
    for (const auto& [size, scale] : sizes) {
        closeWindow();
        resetScreens();
        openWindow(static_cast<int>(size.x), static_cast<int>(size.y));
        useScale(scale);
        localisationState.englishUi = scale == 1.0f;
        sessionState.appState = AppState::InGame;
        auto draw = [&] { drawDisconnectedCard(uiScale); };
        for (const auto& [what, text] : reasons) {
            SCOPED_TRACE(testing::Message() << what << " in " << size.x << "x" << size.y << " at " << scale);
            sessionState.disconnectMessage = translate("Removed from the game: ") + text;
            for (int i = 0; i < 3; ++i)
                frame(draw);
            expectCardInside(size, draw);
        }
    }
}

// The window made smaller, down to less than the card's own size, while the
// card shows a reason taller than any window: the card follows it.
TEST_F(DisconnectedCardWindowTest, FollowsTheWindowResizedUnderIt)
{
    sessionState.appState = AppState::InGame;
    sessionState.disconnectMessage = hugeReason();
    auto draw = [&] { drawDisconnectedCard(uiScale); };
    for (int i = 0; i < 3; ++i)
        frame(draw);
    for (ImVec2 size : {ImVec2(640, 480), ImVec2(320, 240), ImVec2(1280, 720)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        glfwSetWindowSize(window->handle, static_cast<int>(size.x), static_cast<int>(size.y));
        // The display answers the resize within some frames.
        auto resized = [&] { return ImGui::GetIO().DisplaySize.x == size.x && ImGui::GetIO().DisplaySize.y == size.y; };
        for (int i = 0; i < 200 && !resized(); ++i) {
            glfwPollEvents();
            frame(draw);
        }
        ASSERT_EQ(ImGui::GetIO().DisplaySize.x, size.x);
        ASSERT_EQ(ImGui::GetIO().DisplaySize.y, size.y);
        frame(draw);
        expectCardInside(size, draw);
    }
}
