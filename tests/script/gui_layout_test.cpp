/*
 * Tests GUI placement and clicks against the runtime's layout code. One fixture writes instance
 * records directly (class, parent, size, position, padding and layout settings). It then asks
 * guiRect for one object's screen box, or layOutGui for all boxes at once, and compares them with
 * rectangles worked by hand on a 1280 by 720 screen. The cases cover UDim2 position, size and
 * anchor, padding, list and grid layouts, name sorting, and the rules that decide whether an
 * object is shown at all. A second fixture builds buttons and a text box from a script, drives
 * guiClick, setTextBoxText and textBoxFocusLost, and reads what the handlers print.
 */
#include "script_fixture.h"

#include "script/runtime_core.h"

#include "script/class_predicates.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// A screen-space box in pixels. min is the top-left corner and max the bottom-right, with y
// growing downward.
struct Rect {
    float minX, minY, maxX, maxY;
};

constexpr glm::vec2 Screen {1280.0f, 720.0f};

// Builds GUI trees straight in the records, as Instance.new and Parent leave
// them, so each case shows the layout rule it is about.
class GuiLayoutTest : public ScriptFixture {
protected:
    // Creates a record and links it as a child of the object at index parent. The returned index
    // is what the other helpers and guiRect take.
    int add(const std::string& className, int parent, const std::string& name = "Object")
    {
        const int index = runtime->core().createObject(className, name);
        runtime->core().objects[index].parent = {script::Object, parent, 0};
        return index;
    }
    // A ScreenGui is shown only when parented to the local player's PlayerGui; the visibility test
    // checks this by moving one to another player.
    int screenGui()
    {
        const int index = runtime->core().createObject("ScreenGui", "ScreenGui");
        runtime->core().objects[index].parent = {script::PlayerGui, runtime->core().localPlayerId, 0};
        return index;
    }
    // A frame of fixed pixel size at a pixel position.
    int frame(int parent, float width, float height, float x = 0.0f, float y = 0.0f,
              const std::string& className = "Frame")
    {
        // Zero scale makes width, height and position plain pixels, independent of the parent's
        // size.
        const int index = add(className, parent);
        runtime->core().objects[index].size = {0.0f, width, 0.0f, height};
        runtime->core().objects[index].position = {0.0f, x, 0.0f, y};
        return index;
    }
    InstanceRecord& at(int index) { return runtime->core().objects[index]; }

    // Empty when guiRect reports the object as not shown or the index as out of range.
    std::optional<Rect> rect(int index, glm::vec2 screen = Screen) const
    {
        glm::vec2 min;
        glm::vec2 max;
        if (!runtime->guiRect(index, screen, min, max))
            return std::nullopt;
        return Rect {min.x, min.y, max.x, max.y};
    }
    void expectRect(int index, Rect expected, const std::string& what) const
    {
        const std::optional<Rect> got = rect(index);
        ASSERT_TRUE(got.has_value()) << what;
        EXPECT_FLOAT_EQ(got->minX, expected.minX) << what;
        EXPECT_FLOAT_EQ(got->minY, expected.minY) << what;
        EXPECT_FLOAT_EQ(got->maxX, expected.maxX) << what;
        EXPECT_FLOAT_EQ(got->maxY, expected.maxY) << what;
    }
    // -1 marks an object with no rect, so the result keeps one entry per index.
    std::vector<float> tops(const std::vector<int>& indices) const
    {
        std::vector<float> result;
        for (int index : indices)
            result.push_back(rect(index) ? rect(index)->minY : -1.0f);
        return result;
    }
};

// The predicates match exact, case-sensitive class names, so frame and ImageLabelX fail.
TEST_F(GuiLayoutTest, ClassTestsMatchWholeNamesOnly)
{
    EXPECT_TRUE(isGuiObject("Frame") && isGuiObject("ImageButton") && !isGuiObject("ScreenGui") && !isGuiObject("frame"));
    EXPECT_TRUE(isButton("TextButton") && isButton("ImageButton") && !isButton("TextBox"));
    EXPECT_TRUE(isTextObject("TextBox") && !isTextObject("ImageLabel"));
    EXPECT_TRUE(isImageObject("ImageLabel") && !isImageObject("ImageLabelX"));
}

TEST_F(GuiLayoutTest, PositionSizeAndAnchorAgainstHandComputedRects)
{
    const int gui = screenGui();
    expectRect(gui, {0, 0, 1280, 720}, "screen gui fills the screen");

    struct Case {
        const char* what;
        UDim2 position, size;
        Vector2 anchor;
        Rect expected;
    };
    // Centred half is 640 by 360 at 640, 360, and anchor 0.5 pulls it back by half its size to
    // 320, 180. Scale and offset puts x at 0.25 * 1280 - 5 = 315, with width 0.1 * 1280 + 2 = 130
    // and height 720 - 20 = 700. Bottom right subtracts the full 200 by 100 size from 1280, 720.
    const Case cases[] = {
        {"centred half", {0.5f, 0, 0.5f, 0}, {0.5f, 0, 0.5f, 0}, {0.5f, 0.5f}, {320, 180, 960, 540}},
        {"offsets only", {0, 10, 0, 20}, {0, 100, 0, 50}, {0, 0}, {10, 20, 110, 70}},
        {"scale and offset", {0.25f, -5, 0, 0}, {0.1f, 2, 1, -20}, {0, 0}, {315, 0, 445, 700}},
        {"bottom right anchor", {1, 0, 1, 0}, {0, 200, 0, 100}, {1, 1}, {1080, 620, 1280, 720}},
    };
    for (const Case& c : cases) {
        const int index = add("Frame", gui);
        at(index).position = c.position;
        at(index).size = c.size;
        at(index).anchorPoint = c.anchor;
        expectRect(index, c.expected, c.what);
    }
}

TEST_F(GuiLayoutTest, NestedFramesAndPadding)
{
    const int gui = screenGui();
    const int outer = frame(gui, 200, 100, 100, 50);
    const int inner = add("TextButton", outer);
    at(inner).size = {0.5f, 0, 0.5f, 10};
    at(inner).position = {0.5f, 0, 0, 5};
    // Outer spans 100..300 by 50..150, so inner is 100 by 60 (half of 200 wide; half of 100 plus
    // 10 tall) at 100 + 100 = 200 and 50 + 5 = 55.
    expectRect(inner, {200, 55, 300, 115}, "inside a moved frame");

    const int padding = add("UIPadding", outer);
    at(padding).paddingLeft = {0.1f, 0};
    // Scale padding is taken from the frame's size: 0.1 * 200 = 20 moves the content box to
    // 120..300, so inner becomes 90 wide at 120 + 90 = 210.
    expectRect(inner, {210, 55, 300, 115}, "left padding shifts and narrows");
    at(padding).paddingTop = {0, 10};
    at(padding).paddingRight = {0, 20};
    at(padding).paddingBottom = {0.5f, 0};
    // With every side padded, the content spans 120..280 by 60..100 (bottom 0.5 * 100 = 50). Inner
    // is then 80 by 30 at 200, 65.
    expectRect(inner, {200, 65, 280, 95}, "padding on every side");
}

TEST_F(GuiLayoutTest, ObjectsOutsideAShownScreenGuiHaveNoRect)
{
    const int gui = screenGui();
    const int shown = frame(gui, 10, 10);
    const int child = frame(shown, 5, 5);
    EXPECT_TRUE(rect(child));

    const int inPlayerGui = frame(gui, 10, 10);
    at(inPlayerGui).parent = {script::PlayerGui, runtime->core().localPlayerId, 0};
    const int folder = add("Folder", gui);
    const int inFolder = frame(folder, 10, 10);
    const int otherGui = screenGui();
    at(otherGui).parent = {script::PlayerGui, runtime->core().localPlayerId + 1, 0};
    const int inOther = frame(otherGui, 10, 10);
    const int unparented = runtime->core().createObject("Frame", "Frame");
    // Each of these breaks the chain up to a shown ScreenGui: a frame placed straight in
    // PlayerGui, one under a Folder, one in another player's ScreenGui, and one with no parent.
    // Index -1 and one past the end also give no rect.
    EXPECT_FALSE(rect(inPlayerGui));
    EXPECT_FALSE(rect(inFolder));
    EXPECT_FALSE(rect(inOther));
    EXPECT_FALSE(rect(unparented));
    EXPECT_FALSE(rect(-1));
    EXPECT_FALSE(rect(static_cast<int>(runtime->core().objects.size())));

    at(shown).visible = false;
    EXPECT_FALSE(rect(child)) << "a hidden frame hides its subtree";
    at(shown).visible = true;
    // On a ScreenGui the visible flag hides the ScreenGui itself and everything below it.
    at(gui).visible = false; // Enabled
    EXPECT_FALSE(rect(child));
    EXPECT_FALSE(rect(gui));
    at(gui).visible = true;
    // A dead ancestor hides its descendants, even though they are still alive.
    at(shown).alive = false;
    EXPECT_FALSE(rect(child));
}

TEST_F(GuiLayoutTest, VerticalListAlignsOrdersAndSkipsHiddenSiblings)
{
    const int gui = screenGui();
    const int holder = frame(gui, 300, 400);
    const int list = add("UIListLayout", holder);
    at(list).padding = {0, 5};
    at(list).horizontalAlignment = 1; // Center
    const std::vector<int> items = {frame(holder, 100, 50, 999, 999), frame(holder, 100, 50), frame(holder, 100, 50)};
    // The list overrides position: the first item, placed at 999, 999, sits at the top, centred at
    // (300 - 100) / 2 = 100.
    expectRect(items[0], {100, 0, 200, 50}, "position and anchor are ignored");
    EXPECT_EQ(tops(items), (std::vector<float> {0, 55, 110}));

    at(items[0]).layoutOrder = 5;
    // Layout order 5 sends item 0 last. Items 1 and 2 tie at 0 and keep their creation order.
    EXPECT_EQ(tops(items), (std::vector<float> {110, 0, 55}));
    at(items[0]).layoutOrder = 0;

    at(list).verticalAlignment = 2; // Bottom
    // The run is 3 * 50 + 2 * 5 = 160 tall, so Bottom starts at 400 - 160 = 240 and Center at (400
    // - 160) / 2 = 120.
    EXPECT_EQ(tops(items), (std::vector<float> {240, 295, 350}));
    at(list).verticalAlignment = 1; // Center
    EXPECT_EQ(tops(items), (std::vector<float> {120, 175, 230}));
    at(list).verticalAlignment = 0;

    at(items[1]).visible = false;
    // A hidden item takes no slot, so the third item moves up into the second's place.
    EXPECT_EQ(tops(items), (std::vector<float> {0, -1, 55}));
}

TEST_F(GuiLayoutTest, HorizontalListWithScaledGapAndCrossAlignment)
{
    const int gui = screenGui();
    const int holder = frame(gui, 400, 100, 10, 20);
    const int list = add("UIListLayout", holder);
    at(list).fillDirection = 0; // Horizontal
    at(list).padding = {0.05f, 0}; // 20
    at(list).horizontalAlignment = 2; // Right
    at(list).verticalAlignment = 1; // Center
    const int first = frame(holder, 100, 40);
    const int second = add("ImageButton", holder);
    // A quarter of the 400-wide holder by its full 100 height, so second is 100 by 100.
    at(second).size = {0.25f, 0, 1, 0};
    // total 100 + 20 + 100 = 220, so the run starts at 400 - 220 = 180.
    expectRect(first, {190, 50, 290, 90}, "first");
    // With the holder at x = 10, first starts at 10 + 180 = 190 and is centred at 20 + (100 - 40)
    // / 2 = 50. Second starts at 190 + 100 + 20 = 310 and fills the height from 20.
    expectRect(second, {310, 20, 410, 120}, "second");
}

TEST_F(GuiLayoutTest, SortByNameUsesByteOrderWithPrefixesFirst)
{
    const int gui = screenGui();
    const int holder = frame(gui, 100, 400);
    at(add("UIListLayout", holder)).sortOrder = 0; // Name
    const int lower = frame(holder, 10, 10);
    at(lower).name = "a";
    const int longer = frame(holder, 10, 10);
    at(longer).name = "Bb";
    const int upper = frame(holder, 10, 10);
    at(upper).name = "B";
    // Byte order puts upper-case B before lower-case a, and B before Bb because a prefix sorts
    // first. The objects are passed to tops in that expected order.
    EXPECT_EQ(tops({upper, longer, lower}), (std::vector<float> {0, 10, 20}));
}

// The layout of a whole frame at the object limit: a chain of frames each
// inside the last, and a list of labels, every one placed where the rules
// put it, the same whether asked of the whole layout or of one object.
TEST_F(GuiLayoutTest, AWholeLayoutAtTheObjectLimitPlacesEveryObject)
{
    const int gui = screenGui();
    int inner = gui;
    std::vector<int> chain;
    for (int depth = 0; depth < 2000; ++depth) {
        // Each frame sits 0.25 pixels right of its parent, so the deepest of 2000 starts near x =
        // 500. The tolerance below allows for float rounding in that sum.
        inner = frame(inner, 1000, 600, 0.25f, 0.0f);
        chain.push_back(inner);
    }
    const int holder = frame(gui, 300, 400);
    add("UIListLayout", holder);
    std::vector<int> labels;
    // Labels are added until there are 4096 records; each is 2 pixels tall, so label i must start
    // at y = 2i.
    while (runtime->core().objects.size() < 4096)
        labels.push_back(frame(holder, 300, 2, 0, 0, "TextLabel"));

    const GuiLayout layout = runtime->layOutGui(Screen);
    // The whole layout has one box per record. The expectRect calls after it check that a
    // one-object query agrees.
    ASSERT_EQ(layout.boxes.size(), runtime->core().objects.size());
    const GuiBox& deepest = layout.boxes[static_cast<size_t>(chain.back())];
    ASSERT_TRUE(deepest.shown);
    EXPECT_NEAR(deepest.min.x, 0.25f * 2000, 0.01f);
    expectRect(chain.back(), {deepest.min.x, 0, deepest.max.x, 600}, "the deepest frame");
    for (size_t i = 0; i < labels.size(); ++i) {
        const GuiBox& box = layout.boxes[static_cast<size_t>(labels[i])];
        ASSERT_TRUE(box.shown) << i;
        EXPECT_FLOAT_EQ(box.min.y, 2.0f * static_cast<float>(i)) << i;
    }
    expectRect(labels.back(), {0, 2.0f * static_cast<float>(labels.size() - 1), 300,
                               2.0f * static_cast<float>(labels.size())}, "the last label");

    // Records whose parents come back on themselves (nothing a script can
    // make) are placed nowhere, and the layout ends.
    at(chain[10]).parent = {script::Object, chain[20], 0};
    // chain[15] lies inside the loop between chain[10] and chain[20], so its ancestry never
    // reaches the ScreenGui. The labels are outside the loop and keep their rect.
    EXPECT_FALSE(rect(chain[15]));
    EXPECT_TRUE(rect(labels.front()));
}

TEST_F(GuiLayoutTest, GridFillsRowsAndListWinsOverGrid)
{
    const int gui = screenGui();
    const int holder = frame(gui, 210, 500);
    add("UIGridLayout", holder);
    std::vector<int> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(frame(holder, 7, 7, 50, 50));
    // Cells ignore their own 7 by 7 size and 50, 50 position. The expected rects give 100 by 100
    // cells with a 5-pixel gap, so 100 + 5 + 100 = 205 fits two columns in 210.
    expectRect(cells[0], {0, 0, 100, 100}, "cell 0");
    expectRect(cells[1], {105, 0, 205, 100}, "cell 1");
    expectRect(cells[2], {0, 105, 100, 205}, "cell 2");
    expectRect(cells[3], {105, 105, 205, 205}, "cell 3");

    at(holder).size = {0, 50, 0, 500};
    // At 50 wide not even one cell fits, yet one column remains, so cell 1 drops to the second
    // row.
    expectRect(cells[1], {0, 105, 100, 205}, "one column when narrow");

    at(cells[0]).visible = false;
    expectRect(cells[1], {0, 0, 100, 100}, "hidden cell takes no slot");
    at(cells[0]).visible = true;

    // Sizes no cell could hold give a sound column count on the way (UBSan
    // checks the conversion), then nothing that far out is laid out.
    at(holder).size = {0, 1e30f, 0, 500};
    EXPECT_FALSE(rect(cells[3]));

    at(holder).size = {0, 210, 0, 500};
    const int list = add("UIListLayout", holder);
    at(list).fillDirection = 1;
    // With both a grid and a list under the holder, the list places the cells at their own 7-pixel
    // height with no gap.
    EXPECT_EQ(tops(cells), (std::vector<float> {0, 7, 14, 21}));
}

// Scripts build the GUI; a click hits through guiClick.
class GuiClickTest : public ScriptFixture {
protected:
    // Adds player 1 before the script runs, since the script reads game.Players.LocalPlayer. Low
    // sits at x 0 with ZIndex 2 and a full-screen Frame at ZIndex 5. Under and Over, at x 200 and
    // 250, both have ZIndex 1, and a hidden button at ZIndex 9 lies over Low. Each handler prints
    // its button's name and how many arguments the event passed.
    void SetUp() override
    {
        runtime->playerAdded(1, "Me", 1);
        run("Gui", R"(
            local gui = Instance.new("ScreenGui")
            gui.Parent = game.Players.LocalPlayer.PlayerGui
            local function button(name, x, z)
                local b = Instance.new("TextButton")
                b.Name = name
                b.Position = UDim2.new(0, x, 0, 0)
                b.Size = UDim2.new(0, 100, 0, 100)
                b.ZIndex = z
                b.Parent = gui
                b.MouseButton1Click:Connect(function(...) print(name .. " clicked " .. select("#", ...)) end)
                return b
            end
            local low = button("Low", 0, 2)
            local cover = Instance.new("Frame")
            cover.Size = UDim2.new(1, 0, 1, 0)
            cover.ZIndex = 5
            cover.Parent = gui
            button("Under", 200, 1)
            button("Over", 250, 1)
            local hidden = button("Hidden", 0, 9)
            hidden.Visible = false
            local box = Instance.new("TextBox")
            box.Parent = gui
            box.FocusLost:Connect(function(enter) print("focus lost " .. tostring(enter) .. " " .. #box.Text) end)
        )");
    }
    // True when a button took the click.
    bool click(float x, float y) { return runtime->guiClick({x, y}, Screen); }
};

TEST_F(GuiClickTest, TopmostVisibleButtonTakesTheClick)
{
    // Drops what SetUp printed, so only the click handlers' lines are compared.
    output.clear();
    EXPECT_TRUE(click(50, 50)) << "a frame above doesn't stop the click; the hidden button is skipped";
    EXPECT_TRUE(click(260, 10)) << "equal ZIndex: the later button wins";
    // Over covers 250..350 and the edge is inclusive: 350 hits, while 351 misses.
    EXPECT_TRUE(click(350, 100)) << "the far corner counts";
    EXPECT_FALSE(click(351, 50));
    EXPECT_FALSE(click(600, 600));
    // Each click fires with zero arguments, and the clicks that miss print nothing.
    EXPECT_EQ(allOutput(), "[Gui] Low clicked 0\n[Gui] Over clicked 0\n[Gui] Over clicked 0\n");
}

TEST_F(GuiClickTest, TextBoxEditsAreCutAndFocusLossIsReported)
{
    // The TextBox is found by scanning class names, since SetUp made it from script.
    int box = -1;
    int label = runtime->core().createObject("TextLabel", "Label");
    for (size_t i = 0; i < runtime->core().objects.size(); ++i)
        if (runtime->core().objects[i].className == "TextBox")
            box = static_cast<int>(i);
    ASSERT_GE(box, 0);
    runtime->setTextBoxText(box, std::string(600, 'x'));
    // Text set through setTextBoxText is cut to 500 characters.
    EXPECT_EQ(runtime->core().objects[box].text, std::string(500, 'x'));
    const std::string labelText = runtime->core().objects[label].text;
    // Only a TextBox accepts text: the label keeps its text, and indices below 0 or past the end
    // are ignored.
    runtime->setTextBoxText(label, "changed");
    EXPECT_EQ(runtime->core().objects[label].text, labelText);
    runtime->setTextBoxText(-1, "nothing");
    runtime->setTextBoxText(1 << 20, "nothing");

    output.clear();
    runtime->textBoxFocusLost(box, true);
    runtime->textBoxFocusLost(box, false);
    // The handler reads the box's text length, so 500 shows it sees the cut text. Each call passes
    // its enter flag through.
    EXPECT_EQ(allOutput(), "[Gui] focus lost true 500\n[Gui] focus lost false 500\n");
}

} // namespace
