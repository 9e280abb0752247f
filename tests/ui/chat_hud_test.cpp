/*
 * Tests the chat HUD drawn headless: its size and place per display, the fading of its chrome,
 * input focus, line wrapping, scrolling while old lines drop out and over-wide sender names. Each
 * test drives frames through a HeadlessInterface, and the fixture resets session and interface
 * state before and after, so log, input buffer and alpha never carry over between tests.
 */
#include "session/chat.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "support/headless_interface.h"
#include "ui/chat_hud.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <string>
#include <vector>

namespace {

class ChatHudTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        resetSessionState();
        resetInterfaceState();
    }
    static ImGuiWindow* chatWindow() { return ImGui::FindWindowByName("ChatHud"); }
};

}

TEST_F(ChatHudTest, SizeAndPlaceFollowTheDisplayWithinLimits)
{
    // At 800 x 600 the 300 x 180 panel sits 12 from the left and 600 - 180 - 408 = 12 from the
    // bottom; at 1920 x 1080 it is 1080 - 280 - 788 = 12 as well.
    const struct {
        ImVec2 display;
        ImVec2 size;
        ImVec2 position;
    } cases[] = {
        {{1920, 1080}, {420, 280}, {12, 788}},
        {{800, 600}, {300, 180}, {12, 408}},
    };
    for (const auto& c : cases) {
        HeadlessInterface ui(c.display);
        ui.frame([] { drawChatHud(1.0f); });
        ImGuiWindow* window = chatWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_FLOAT_EQ(window->Size.x, c.size.x);
        EXPECT_FLOAT_EQ(window->Size.y, c.size.y);
        EXPECT_FLOAT_EQ(window->Pos.x, c.position.x);
        EXPECT_FLOAT_EQ(window->Pos.y, c.position.y);
    }
}

TEST_F(ChatHudTest, ChromeFadesSixSecondsAfterTheLastLineAndHoverBringsItBack)
{
    HeadlessInterface ui({1280, 720});
    ImVec2 away {1000, 100};
    ui.frameWithMouse(away, false, [] { addChatMessage("Ann", "hello", false); drawChatHud(1.0f); });
    // Half a second per frame: ten frames make five seconds with the line still fully shown, and
    // six more make eight, by which alpha is below 0.05.
    ImGui::GetIO().DeltaTime = 0.5f;
    for (int frame = 0; frame < 10; ++frame) // five seconds
        ui.frameWithMouse(away, false, [] { drawChatHud(1.0f); });
    EXPECT_GT(interfaceState.chatAlpha, 0.99f);
    for (int frame = 0; frame < 6; ++frame)
        ui.frameWithMouse(away, false, [] { drawChatHud(1.0f); });
    EXPECT_LT(interfaceState.chatAlpha, 0.05f);

    ImVec2 over {100, 600};
    ui.frameWithMouse(over, false, [] { drawChatHud(1.0f); });
    EXPECT_GT(interfaceState.chatAlpha, 0.9f);
}

TEST_F(ChatHudTest, FocusRequestDropsTheCharactersTypedWithTheOpeningKey)
{
    HeadlessInterface ui({1280, 720});
    ui.frame([] { drawChatHud(1.0f); });
    // The request is raised after a first frame, and 'x' is queued as if typed with the key that
    // opened the chat.
    interfaceState.focusChatInput = true;
    ImGui::GetIO().AddInputCharacter('x');
    ui.frame([] { drawChatHud(1.0f); });
    EXPECT_FALSE(interfaceState.focusChatInput);
    // After two more frames the input is active but the buffer is empty, so the 'x' was dropped,
    // while a 'y' typed afterwards gets through.
    ui.frame([] { drawChatHud(1.0f); });
    ui.frame([] { drawChatHud(1.0f); });
    EXPECT_TRUE(interfaceState.chatInputActive);
    EXPECT_STREQ(sessionState.chatInputBuffer, "");

    ImGui::GetIO().AddInputCharacter('y');
    ui.frame([] { drawChatHud(1.0f); });
    EXPECT_STREQ(sessionState.chatInputBuffer, "y");
}

TEST_F(ChatHudTest, LongPlayerLineWrapsUnderTheSender)
{
    HeadlessInterface ui({1280, 720});
    // A one-line message must be exactly one font size tall; forty repeated words in a 300-wide
    // window need at least three lines.
    float oneLine = 0.0f, longLine = 0.0f, fontSize = 0.0f;
    ui.frame([&] {
        ImGui::SetNextWindowSize({300, 400});
        ImGui::Begin("lines", nullptr, ImGuiWindowFlags_NoSavedSettings);
        fontSize = ImGui::GetFontSize();
        drawChatLine({"Ann", "short", false});
        oneLine = ImGui::GetItemRectSize().y;
        std::string words;
        for (int i = 0; i < 40; ++i)
            words += "word ";
        drawChatLine({"Ann", words, false});
        longLine = ImGui::GetItemRectSize().y;
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(oneLine, fontSize);
    EXPECT_GE(longLine, 3 * fontSize);
}

namespace {

// The list's lines drawn in view, top to bottom, with where they were drawn.
std::vector<PlacedText> linesInView()
{
    // The prefix match finds the messages child window, which ImGui names by its parent's path;
    // the last match in the list wins.
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string(window->Name).rfind("ChatHud/ChatMessages", 0) == 0)
            list = window;
    std::vector<PlacedText> lines;
    if (list == nullptr)
        return lines;
    // Only texts starting with "line " and lying wholly within the list's inner clip rectangle
    // count, which leaves out sender names and partly clipped rows.
    for (const PlacedText& text : placedTexts())
        if (text.min.y >= list->InnerClipRect.Min.y && text.max.y <= list->InnerClipRect.Max.y &&
            text.text.rfind("line ", 0) == 0)
            lines.push_back(text);
    return lines;
}

}

// A reader scrolled up stays on the same lines while new ones push the
// oldest out of the full log; one at the bottom follows the new lines.
TEST_F(ChatHudTest, ScrolledUpViewKeepsItsLinesWhenTheFullLogDropsOldOnes)
{
    HeadlessInterface ui({1280, 720});
    auto draw = [] { drawChatHud(1.0f); };
    int next = 0;
    auto addLines = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            addChatMessage(i % 2 == 0 ? "Ann" : "Bob", "line " + std::to_string(next), false);
    };
    // Fills the log to capacity; one more line then pushes out the oldest while the view sits at
    // the bottom.
    addLines(kChatLogLines);
    for (int i = 0; i < 3; ++i)
        ui.frame(draw);
    addLines(1);
    ui.frame(draw);
    ui.frame(draw);
    ASSERT_FALSE(linesInView().empty());
    EXPECT_EQ(linesInView().back().text, "line " + std::to_string(next - 1)); // following

    ImGuiIO& io = ImGui::GetIO();
    // A wheel turn up over the HUD scrolls the list away from the bottom.
    io.MousePos = {100, 600};
    io.AddMouseWheelEvent(0.0f, 3.0f);
    ui.frame(draw);
    ui.frame(draw);
    std::vector<PlacedText> before = linesInView();
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before.back().text, "line " + std::to_string(next - 1)); // scrolled up

    // Rounds add 2, 3 and 4 lines to the full log; after each one, the top visible line must keep
    // both its text and its y position.
    for (int round = 0; round < 3; ++round) {
        addLines(2 + round);
        ui.frame(draw);
        std::vector<PlacedText> after = linesInView();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front().text, before.front().text) << "round " << round;
        EXPECT_FLOAT_EQ(after.front().min.y, before.front().min.y) << "round " << round;
    }
}

// A sender name wider than the chat is cut to fit its part of the row, and
// the text still starts on that row, whole and inside the list.
TEST_F(ChatHudTest, SenderWiderThanTheChatLeavesTheTextWhole)
{
    HeadlessInterface ui({1280, 720});
    std::string sender(60, 'W');
    float right = 0.0f;
    ui.frame([&] {
        ImGui::SetNextWindowSize({300, 400});
        ImGui::Begin("lines", nullptr, ImGuiWindowFlags_NoSavedSettings);
        right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        drawChatLine({sender, "Hello from far away", false});
        ImGui::End();
    });
    const std::vector<PlacedText>& placed = placedTexts();
    ASSERT_EQ(placed.size(), 2u);
    const PlacedText& name = placed[0];
    const PlacedText& first = placed[1];
    // The placed name is shorter than the sender plus ": " yet still ends in ": ", so the cut
    // keeps the separator.
    EXPECT_LT(name.text.size(), sender.size() + 2);
    EXPECT_EQ(name.text.substr(name.text.size() - 2), ": ");
    EXPECT_EQ(first.text.rfind("Hello", 0), 0u) << first.text;
    // Half a pixel of slack for rounding: the text starts at or after the name's right edge and
    // ends inside the content region.
    EXPECT_GE(first.min.x, name.max.x - 0.5f);
    EXPECT_LE(first.max.x, right + 0.5f);
}
