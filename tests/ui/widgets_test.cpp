/*
 * Exercises the interface's small widgets and colour helpers, mostly inside frames of a headless
 * ImGui context. It covers the exponential follower and the per-item animation slots built on it,
 * the toggle switch and icon button that keep their animation in ImGui's state storage,
 * name-derived colours and colour packing, label contrast on palette fills, the centred dialog's
 * width, and shadowed text. Animation tests read the stored float back with storedValue right
 * after the widget. They therefore rely on a widget keeping slot n at its item ID plus n.
 */
#include "support/headless_interface.h"
#include "ui/layers.h"
#include "ui/name_colour.h"
#include "ui/text_drawing.h"
#include "ui/widgets.h"

#include <cmath>
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <string>

namespace {

// NoSavedSettings keeps the test windows from loading or saving ini settings between frames.
constexpr ImGuiWindowFlags kPlainWindow = ImGuiWindowFlags_NoSavedSettings;

// The value an item's animation slot holds, read right after the item.
float storedValue(int slot)
{
    // GetItemID refers to the last submitted item, so this must be called directly after the
    // widget. A slot that was never written reads as -1 rather than 0.
    return ImGui::GetStateStorage()->GetFloat(ImGui::GetItemID() + static_cast<ImGuiID>(slot), -1.0f);
}

}

TEST(FollowTarget, ApproachesExponentiallyAtItsRate)
{
    // The expected values close 1 - exp(-rate*dt) of the gap. For example, rate 18 at 1/60 s
    // closes 1 - e^-0.3 ≈ 0.26 of a 0-to-1 gap. A zero gap or zero dt leaves the value as it was,
    // and a dt of 100 s lands on the target within the tolerance.
    const struct {
        float value, target, rate, dt, expected;
    } cases[] = {
        {0.0f, 1.0f, 18.0f, 1.0f / 60.0f, 1.0f - std::exp(-0.3f)},
        {1.0f, 0.0f, 16.0f, 1.0f / 60.0f, std::exp(-16.0f / 60.0f)},
        {0.4f, 0.4f, 14.0f, 0.5f, 0.4f},
        {0.2f, 1.0f, 6.0f, 0.0f, 0.2f},
        {0.0f, 1.0f, 10.0f, 100.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(followTarget(c.value, c.target, c.rate, c.dt), c.expected, 1e-5f) << c.rate << " " << c.dt;
}

TEST(AnimatedValue, StartsAtItsTargetThenFollowsPerItemAndSlot)
{
    HeadlessInterface ui;
    // -1 marks a value that no frame assigned.
    float first = -1.0f, firstOther = -1.0f, second = -1.0f, secondOther = -1.0f;
    ui.frame([&] {
        ImGui::Begin("w", nullptr, kPlainWindow);
        ImGui::InvisibleButton("a", {10.0f, 10.0f});
        // On an item's first frame each slot starts at its target, 1 for true and 0 for false,
        // instead of animating from 0.
        first = animatedValue(true, 16.0f, 0);
        firstOther = animatedValue(false, 16.0f, 1);
        ImGui::End();
    });
    ui.frame([&] {
        ImGui::Begin("w", nullptr, kPlainWindow);
        ImGui::InvisibleButton("a", {10.0f, 10.0f});
        // The second frame turns slot 0's target to false, and it falls to exp(-16/60) ≈ 0.77,
        // which implies a 1/60 s frame step. Slot 1, a separate value on the same item, stays at
        // 0.
        second = animatedValue(false, 16.0f, 0);
        secondOther = animatedValue(false, 16.0f, 1);
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(firstOther, 0.0f);
    EXPECT_NEAR(second, std::exp(-16.0f / 60.0f), 1e-5f);
    EXPECT_FLOAT_EQ(secondOther, 0.0f);
}

TEST(ToggleSwitch, ClickFlipsAndTheKnobMovesOverFrames)
{
    HeadlessInterface ui;
    bool value = false;
    float knob = -1.0f;
    ImVec2 centre;
    bool clicked = false;
    auto draw = [&] {
        // Pinning the window at the origin without a title bar keeps the switch at the same screen
        // position every frame. The centre measured in one frame is then where the next frame's
        // mouse lands.
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::Begin("w", nullptr, kPlainWindow | ImGuiWindowFlags_NoTitleBar);
        // The OR keeps a true from any frame, since only one of the frames below reports the
        // click.
        clicked = toggleSwitch("switch", &value, 1.0f) || clicked;
        centre = {(ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                  (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2};
        knob = storedValue(0);
        ImGui::End();
    };
    // This frame keeps the mouse off the window only to lay out the switch and learn its centre.
    // The knob starts at 0 because value is false.
    ui.frameWithMouse({-100.0f, -100.0f}, false, draw);
    EXPECT_FLOAT_EQ(knob, 0.0f);
    // Hovering one frame, then pressing, then releasing at the centre makes up a click across
    // three frames.
    ui.frameWithMouse(centre, false, draw);
    ui.frameWithMouse(centre, true, draw);
    ui.frameWithMouse(centre, false, draw);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(value);
    // The expected value is one 1/60 s step at rate 18 from 0 toward 1, so the knob animates
    // rather than jumping on the click.
    EXPECT_NEAR(knob, 1.0f - std::exp(-18.0f / 60.0f), 1e-4f); // about 0.26
}

TEST(IconButton, ActiveOnItsFirstFrameShowsItsDotAtOnce)
{
    HeadlessInterface ui;
    float emphasis = -1.0f;
    ui.frame([&] {
        ImGui::Begin("w", nullptr, kPlainWindow);
        // The button is active on its very first frame.
        iconButton("Menu", IconKind::Players, true, 1.0f);
        // Slot 1 holds the emphasis behind the dot. Because a new item starts at its target, it
        // reads 1 at once instead of easing in.
        emphasis = storedValue(1);
        ImGui::End();
    });
    EXPECT_FLOAT_EQ(emphasis, 1.0f);
}

TEST(ColorFromName, HashesTheNameIntoAStableHue)
{
    // Fixed hues pin the hash, so any change to it, which would recolour every name, fails here.
    // The empty name also gets a hue.
    EXPECT_EQ(nameHueDegrees(""), 77);
    EXPECT_EQ(nameHueDegrees("abc"), 291);

    HeadlessInterface ui;
    // Halving the style alpha checks that colorFromName ignores it: the result must still be fully
    // opaque.
    ImGui::GetStyle().Alpha = 0.5f; // packed without the style's alpha
    float r = 0, g = 0, b = 0;
    // The expected colour for "abc" is built from hue 291 at saturation 0.48 and value 1.
    ImGui::ColorConvertHSVtoRGB(291.0f / 360.0f, 0.48f, 1.0f, r, g, b);
    EXPECT_EQ(colorFromName("abc"), packColour(r, g, b, 1.0f));
    EXPECT_EQ(colorFromName("abc") >> IM_COL32_A_SHIFT, 0xffu);
    // Changing a single letter must give a different colour.
    EXPECT_NE(colorFromName("abc"), colorFromName("abd"));
}

TEST(PackColour, ClampsAndRoundsEachChannel)
{
    // Here 2 clamps to 255, and 0.5 rounds to 128 rather than truncating to 127. In the next row
    // -1 clamps to 0 and 0.2 becomes 51.
    EXPECT_EQ(packColour(1.0f, 0.0f, 0.5f, 2.0f), IM_COL32(255, 0, 128, 255));
    EXPECT_EQ(packColour(-1.0f, 0.2f, 1.0f, 0.0f), IM_COL32(0, 51, 255, 0));
}

TEST(ColorButton, LabelIsDarkOnBrightOpaqueFillsOnly)
{
    // All four channels are compared exactly, since the labels must equal the palette constants
    // themselves.
    auto same = [](ImVec4 a, ImVec4 b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    // Accent and amber count as bright fills and get the dark label, while ghost and danger get
    // white.
    EXPECT_TRUE(same(labelColourOn(palette::accent), palette::darkOnAccent));
    EXPECT_TRUE(same(labelColourOn(palette::ghost), palette::white));
    EXPECT_TRUE(same(labelColourOn(palette::danger), palette::white));
    EXPECT_TRUE(same(labelColourOn(palette::amber), palette::darkOnAccent));
}

TEST(CenteredDialog, WidthIsFixedAndFitsTheDisplay)
{
    // A 500-wide display fits the requested 420. At 400 the width shrinks to 368, leaving a
    // 32-pixel margin.
    for (auto [display, expected] : {std::pair {500.0f, 420.0f}, std::pair {400.0f, 368.0f}}) {
        HeadlessInterface ui({display, 600.0f});
        float width = 0.0f;
        // Three frames let any first-frame sizing settle before the width is read.
        for (int frame = 0; frame < 3; ++frame)
            ui.frame([&] {
                if (beginCenteredDialog("Dialog", 420.0f, 1.0f)) {
                    ImGui::TextUnformatted("a short line");
                    width = ImGui::GetWindowWidth();
                }
                // End runs even when the dialog is not shown, so beginCenteredDialog must always
                // open a window that needs closing.
                ImGui::End();
            });
        EXPECT_FLOAT_EQ(width, expected) << display;
    }
}

TEST(ShadowedText, ShadowIsOffsetByFontSizeAndDrawnFirstInDimmedBlack)
{
    // Sizes 13 and 17 give an offset of 1 and 28 gives 2, so the shadow grows with font size in
    // whole pixels.
    EXPECT_FLOAT_EQ(shadowOffset(13.0f), 1.0f);
    EXPECT_FLOAT_EQ(shadowOffset(17.0f), 1.0f);
    EXPECT_FLOAT_EQ(shadowOffset(28.0f), 2.0f);

    HeadlessInterface ui;
    ImU32 firstColour = 0, lastColour = 0;
    ui.frame([&] {
        ImGui::Begin("w", nullptr, kPlainWindow);
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        // Recording the vertex count before the call locates the first vertex this text adds.
        int start = drawList->VtxBuffer.Size;
        const char* text = "Hi";
        ImVec2 inside = ImGui::GetCursorScreenPos();
        // The text alpha is 200, and the expected shadow alpha of 150 is three quarters of it.
        drawShadowedText(drawList, inside, IM_COL32(255, 0, 0, 200), text, text + 2, 0.0f);
        ASSERT_GT(drawList->VtxBuffer.Size, start);
        // The first new vertex belongs to the shadow and the last to the text, which is drawn on
        // top in its own colour.
        firstColour = drawList->VtxBuffer[start].col;
        lastColour = drawList->VtxBuffer.back().col;
        ImGui::End();
    });
    EXPECT_EQ(firstColour, IM_COL32(0, 0, 0, 150));
    EXPECT_EQ(lastColour, IM_COL32(255, 0, 0, 200));
}
