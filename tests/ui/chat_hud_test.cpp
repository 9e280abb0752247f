#include "session/chat.h"
#include "session/session_state.h"
#include "support/headless_interface.h"
#include "ui/chat_hud.h"
#include "ui/interface_state.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <string>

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
    interfaceState.focusChatInput = true;
    ImGui::GetIO().AddInputCharacter('x');
    ui.frame([] { drawChatHud(1.0f); });
    EXPECT_FALSE(interfaceState.focusChatInput);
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
