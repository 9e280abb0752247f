// Before anything that pulls in the system GL header.
#include "graphics/graphics_state.h"
#include "graphics/textures.h"

#include "headless_ui.h"
#include "script/runtime_core.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "session/session_state.h"
#include "support/hostile_gui_scripts.h"
#include "ui/screens.h"
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

// A client runtime whose script builds the GUI, drawn in headless frames at
// UI scale 1; the checks read the background draw list's vertices.
class ScriptGuiDrawingTest : public HeadlessUi {
protected:
    void SetUp() override
    {
        HeadlessUi::SetUp();
        // Exact corner vertices, with no anti-aliasing fringe around them.
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::GetStyle().AntiAliasedLines = false;
        ScriptCallbacks callbacks;
        callbacks.output = appendScriptOutput;
        sessionState.game.scriptRuntime =
            std::make_unique<ScriptRuntime>(parts, physics, std::move(callbacks), ScriptSide::Client, 1);
        sessionState.game.scriptRuntime->playerAdded(1, "Me", 1);
        scriptState.scriptOutputLines.clear();
    }
    void TearDown() override
    {
        sessionState.game.scriptRuntime.reset();
        graphicsState.imageTextures.erase("face");
        HeadlessUi::TearDown();
    }

    // Runs a script after a ScreenGui `gui` has been made for it.
    void build(const std::string& source)
    {
        sessionState.game.scriptRuntime->addScript({"Gui", -1,
                                  "local gui = Instance.new('ScreenGui')\n"
                                  "gui.Parent = game.Players.LocalPlayer.PlayerGui\n" +
                                      source,
                                  true});
        sessionState.game.scriptRuntime->step(0.0f);
    }
    void draw() { frame([] { drawScriptGui(1.0f); }); }

    static ImU32 colour(float r, float g, float b, float a = 1.0f)
    {
        return ImGui::GetColorU32(ImVec4(r, g, b, a));
    }
    static std::vector<ImDrawVert> vertices(ImU32 col)
    {
        std::vector<ImDrawVert> found;
        const ImDrawList* list = ImGui::GetBackgroundDrawList(ImGui::GetMainViewport());
        for (const ImDrawVert& vertex : list->VtxBuffer)
            if (vertex.col == col)
                found.push_back(vertex);
        return found;
    }
    // Where the last vertex of a colour lies in the draw list: later means on top.
    static int lastVertex(ImU32 col)
    {
        const ImDrawList* list = ImGui::GetBackgroundDrawList(ImGui::GetMainViewport());
        for (int i = list->VtxBuffer.Size - 1; i >= 0; --i)
            if (list->VtxBuffer[i].col == col)
                return i;
        return -1;
    }
    // The corner radius of a filled rounded rectangle: how far in from the
    // left its top edge starts.
    static float radiusOf(ImU32 col, float left, float top)
    {
        float start = 1e9f;
        for (const ImDrawVert& vertex : vertices(col))
            if (std::abs(vertex.pos.y - top) < 0.01f)
                start = std::min(start, vertex.pos.x);
        return start - left;
    }
    static float minX(const std::vector<ImDrawVert>& found)
    {
        float value = 1e9f;
        for (const ImDrawVert& vertex : found)
            value = std::min(value, vertex.pos.x);
        return value;
    }
    static float maxX(const std::vector<ImDrawVert>& found)
    {
        float value = -1e9f;
        for (const ImDrawVert& vertex : found)
            value = std::max(value, vertex.pos.x);
        return value;
    }
    std::vector<std::string> lines() const
    {
        return {scriptState.scriptOutputLines.begin(), scriptState.scriptOutputLines.end()};
    }

    std::deque<Part> parts;
    PhysicsWorld physics;
};

TEST_F(ScriptGuiDrawingTest, NothingWithoutARuntime)
{
    sessionState.game.scriptRuntime.reset();
    draw();
    EXPECT_EQ(ImGui::GetBackgroundDrawList(ImGui::GetMainViewport())->VtxBuffer.Size, 0);
}

TEST_F(ScriptGuiDrawingTest, ZIndexThenCreationOrderDecidesWhatLiesOnTop)
{
    build(R"(
        local function frame(r, g, b)
            local f = Instance.new("Frame")
            f.Size = UDim2.new(0, 50, 0, 50)
            f.BackgroundColor3 = Color3.new(r, g, b)
            f.Parent = gui
            return f
        end
        first = frame(1, 0, 0)
        second = frame(0, 0, 1)
        hidden = frame(0, 1, 0)
        hidden.Visible = false
    )");
    draw();
    const ImU32 red = colour(1, 0, 0), blue = colour(0, 0, 1);
    EXPECT_LT(lastVertex(red), lastVertex(blue));
    EXPECT_EQ(lastVertex(colour(0, 1, 0)), -1);

    sessionState.game.scriptRuntime->core().objects[2].zIndex = 2; // the later frame
    draw();
    EXPECT_LT(lastVertex(red), lastVertex(blue));
    sessionState.game.scriptRuntime->core().objects[2].zIndex = 1;
    sessionState.game.scriptRuntime->core().objects[1].zIndex = 2; // the earlier one
    draw();
    EXPECT_GT(lastVertex(red), lastVertex(blue));
}

TEST_F(ScriptGuiDrawingTest, CornerRadiusBackgroundAndHover)
{
    build(R"(
        local function button(x, r, g, b)
            local t = Instance.new("TextButton")
            t.Text = ""
            t.Position = UDim2.new(0, x, 0, 10)
            t.Size = UDim2.new(0, 100, 0, 40)
            t.BackgroundColor3 = Color3.new(r, g, b)
            t.Parent = gui
            return t
        end
        local half = button(0, 1, 0, 0)
        Instance.new("UICorner", half).CornerRadius = UDim.new(0.5, 0)
        local quarter = button(1000, 1, 0, 1)
        Instance.new("UICorner", quarter).CornerRadius = UDim.new(0.25, 0)
        local big = button(200, 0, 1, 0)
        Instance.new("UICorner", big).CornerRadius = UDim.new(0, 100)
        button(400, 0, 0, 1)
        button(600, 0.95, 0.5, 0.5)
        button(800, 1, 1, 0).BackgroundTransparency = 1
    )");
    io->MousePos = ImVec2(-100, -100);
    draw();
    EXPECT_FLOAT_EQ(radiusOf(colour(1, 0, 1), 1000, 10), 10.0f);
    // Half the shorter side is 20; the library itself keeps a rounded
    // corner a pixel short of half a side.
    EXPECT_FLOAT_EQ(radiusOf(colour(1, 0, 0), 0, 10), 19.0f);
    EXPECT_FLOAT_EQ(radiusOf(colour(0, 1, 0), 200, 10), 19.0f) << "a radius too large is clamped";
    EXPECT_FLOAT_EQ(radiusOf(colour(0, 0, 1), 400, 10), 6.0f);
    EXPECT_FALSE(vertices(colour(0.95f, 0.5f, 0.5f)).empty());
    EXPECT_TRUE(vertices(colour(1, 1, 0)).empty()) << "a transparent background is not drawn";

    io->MousePos = ImVec2(650, 30);
    draw();
    EXPECT_TRUE(vertices(colour(0.95f, 0.5f, 0.5f)).empty());
    EXPECT_FALSE(vertices(colour(1.0f, 0.58f, 0.58f)).empty());
}

TEST_F(ScriptGuiDrawingTest, TextAlignmentPaddingAndClipping)
{
    build(R"(
        local function label(y, alignment, r)
            local t = Instance.new("TextLabel")
            t.Text = "Hello"
            t.BackgroundTransparency = 1
            t.TextColor3 = Color3.new(r, 0, 0)
            t.TextXAlignment = alignment
            t.Position = UDim2.new(0, 100, 0, y)
            t.Size = UDim2.new(0, 200, 0, 30)
            t.Parent = gui
        end
        label(0, Enum.TextXAlignment.Left, 0.2)
        label(40, Enum.TextXAlignment.Center, 0.4)
        label(80, Enum.TextXAlignment.Right, 0.6)
        local long = Instance.new("TextLabel")
        long.Text = string.rep("W", 80)
        long.TextColor3 = Color3.new(0.8, 0, 0)
        long.BackgroundTransparency = 1
        long.Position = UDim2.new(0, 100, 0, 120)
        long.Size = UDim2.new(0, 50, 0, 30)
        long.Parent = gui
    )");
    draw();
    // Glyph quads sit inside the text's advance, so allow a pixel or two.
    EXPECT_NEAR(minX(vertices(colour(0.2f, 0, 0))), 108.0f, 2.0f);
    const std::vector<ImDrawVert> centred = vertices(colour(0.4f, 0, 0));
    EXPECT_NEAR((minX(centred) + maxX(centred)) / 2.0f, 200.0f, 2.0f);
    EXPECT_NEAR(maxX(vertices(colour(0.6f, 0, 0))), 292.0f, 2.0f);

    const ImDrawList* list = ImGui::GetBackgroundDrawList(ImGui::GetMainViewport());
    bool clipped = false;
    for (const ImDrawCmd& command : list->CmdBuffer)
        clipped = clipped || (command.ClipRect.x == 100.0f && command.ClipRect.z == 150.0f);
    EXPECT_TRUE(clipped) << "long text is clipped to its box";
}

TEST_F(ScriptGuiDrawingTest, ImagesAndStrokes)
{
    graphicsState.imageTextures["face"] = 7; // a cached texture, so no GPU is needed
    build(R"(
        local function image(x, name)
            local i = Instance.new("ImageLabel")
            i.Image = name
            i.BackgroundTransparency = 0
            i.BackgroundColor3 = Color3.new(0, x / 1000, 1)
            i.Position = UDim2.new(0, x, 0, 0)
            i.Size = UDim2.new(0, 50, 0, 50)
            i.Parent = gui
            return i
        end
        image(100, "face")
        image(200, "no such image!")
        local function stroked(x, thickness, transparency, r)
            local s = Instance.new("UIStroke")
            s.Color = Color3.new(r, 1, 0)
            s.Thickness = thickness
            s.Transparency = transparency
            s.Parent = image(x, "")
        end
        stroked(300, 2, 0, 0.1)
        stroked(400, 0, 0, 0.2)
        stroked(500, 2, 1, 0.3)
    )");
    draw();
    const ImDrawList* list = ImGui::GetBackgroundDrawList(ImGui::GetMainViewport());
    int imageCommands = 0;
    for (const ImDrawCmd& command : list->CmdBuffer)
        imageCommands += command.GetTexID() == static_cast<ImTextureID>(7) ? 1 : 0;
    EXPECT_EQ(imageCommands, 1);
    EXPECT_FALSE(vertices(colour(1, 1, 1)).empty()) << "the image's tint";
    EXPECT_FALSE(vertices(colour(0, 0.2f, 1)).empty()) << "an image that can't load keeps its background";
    EXPECT_FALSE(vertices(colour(0.1f, 1, 0)).empty());
    EXPECT_TRUE(vertices(colour(0.2f, 1, 0)).empty()) << "thickness 0 draws no outline";
    EXPECT_TRUE(vertices(colour(0.3f, 1, 0, 0)).empty() && vertices(colour(0.3f, 1, 0)).empty())
        << "transparency 1 draws no outline";
}

// A GUI laid out past the display's edges costs nothing to draw, however
// long its texts: an object wholly off the display adds nothing to the draw
// list, and one whose stroke reaches onto the display still draws.
TEST_F(ScriptGuiDrawingTest, ObjectsWhollyOffTheDisplayAreNotDrawn)
{
    build(R"(
        local function label(x, y, r)
            local l = Instance.new("TextLabel")
            l.BackgroundTransparency = 0
            l.BackgroundColor3 = Color3.new(r, 0, 1)
            l.TextColor3 = Color3.new(r, 1, 1)
            l.TextWrapped = true
            l.Text = string.rep("Xin chào ", 50)
            l.Position = UDim2.new(0, x, 0, y)
            l.Size = UDim2.new(0, 200, 0, 40)
            l.Parent = gui
            return l
        end
        label(100, 800, 0.1)   -- below the display
        label(-300, 100, 0.2)  -- left of it
        label(1300, 100, 0.3)  -- right of it
        label(100, -60, 0.4)   -- above it
        label(1200, 700, 0.5)  -- a corner on it
        local s = Instance.new("UIStroke")
        s.Color = Color3.new(0.6, 1, 0)
        s.Thickness = 20
        s.Parent = label(100, 725, 0.6) -- its stroke reaches up onto it
    )");
    draw();
    for (float r : {0.1f, 0.2f, 0.3f, 0.4f}) {
        EXPECT_TRUE(vertices(colour(r, 0, 1)).empty()) << r;
        EXPECT_TRUE(vertices(colour(r, 1, 1)).empty()) << r;
    }
    EXPECT_FALSE(vertices(colour(0.5f, 0, 1)).empty());
    EXPECT_FALSE(vertices(colour(0.6f, 1, 0)).empty());
}

TEST_F(ScriptGuiDrawingTest, TextBoxEditsReachTheScript)
{
    build(R"(
        local box = Instance.new("TextBox")
        box.Text = ""
        box.PlaceholderText = "Name"
        box.Position = UDim2.new(0, 100, 0, 100)
        box.Size = UDim2.new(0, 300, 0, 40)
        box.Parent = gui
        box.FocusLost:Connect(function(enter) print("lost", enter, #box.Text) end)
    )");
    auto body = [] { drawScriptGui(1.0f); };
    draw();
    click({200, 120}, body);
    for (int i = 0; i < 600; ++i)
        io->AddInputCharacter('a');
    draw();
    pressKey(ImGuiKey_Enter, body);
    // Long enough apart that the next click isn't a double click, which
    // would select the whole text.
    for (int i = 0; i < 40; ++i)
        draw();
    click({200, 120}, body);
    io->AddInputCharacter('b');
    draw();
    click({700, 500}, body);
    draw();
    EXPECT_EQ(lines(), (std::vector<std::string> {"[Gui] lost\ttrue\t500", "[Gui] lost\tfalse\t500"}));
}

// A paste far longer than a text box takes (a web page's worth, copied by
// the player) is taken as far as the script takes it, whole characters
// only: the field never holds more, so its frames cost what it shows.
TEST_F(ScriptGuiDrawingTest, APasteKeepsToWhatTheTextBoxTakes)
{
    build(R"(
        local box = Instance.new("TextBox")
        box.Text = ""
        box.Position = UDim2.new(0, 100, 0, 100)
        box.Size = UDim2.new(0, 300, 0, 40)
        box.Parent = gui
        box.FocusLost:Connect(function(enter) print("lost", #box.Text) end)
    )");
    auto body = [] { drawScriptGui(1.0f); };
    draw();
    click({200, 120}, body);
    std::string page;
    while (page.size() < (1u << 20))
        page += "Xin chào thế giới. ";
    ImGui::SetClipboardText(page.c_str());
    io->AddKeyEvent(ImGuiMod_Ctrl, true);
    io->AddKeyEvent(ImGuiKey_V, true);
    draw();
    io->AddKeyEvent(ImGuiKey_V, false);
    io->AddKeyEvent(ImGuiMod_Ctrl, false);
    draw();
    const ImGuiInputTextState* field = ImGui::GetInputTextState(ImGui::GetActiveID());
    ASSERT_NE(field, nullptr) << "the field lost the keyboard";
    EXPECT_LE(field->TextLen, 500);
    click({700, 500}, body);
    draw();
    ASSERT_EQ(lines().size(), 1u);
    const std::string lost = lines()[0];
    const size_t taken = std::stoul(lost.substr(lost.rfind('\t') + 1));
    EXPECT_LE(taken, 500u);
    EXPECT_GE(taken, 498u);
    EXPECT_EQ(page.compare(0, taken, sessionState.game.scriptRuntime->objects().back().text), 0);
}

// Scripts set every numeric GUI property to NaN, the infinities, and huge
// numbers; each frame is drawn with the interface library's assertions on,
// and every vertex it makes must be finite and within reach of the screen.
TEST_F(ScriptGuiDrawingTest, AbsurdGeometryIsNeverDrawn)
{
    graphicsState.imageTextures["face"] = 7;
    for (const HostileGuiScript& script : hostileGuiScripts()) {
        sessionState.game.scriptRuntime.reset(); // runtimes of one side share their heap count
        sessionState.game.scriptRuntime = std::make_unique<ScriptRuntime>(parts, physics, ScriptCallbacks {}, ScriptSide::Client, 1);
        sessionState.game.scriptRuntime->playerAdded(1, "Me", 1);
        sessionState.game.scriptRuntime->core().callbacks.output = appendScriptOutput;
        scriptState.scriptOutputLines.clear();
        sessionState.game.scriptRuntime->addScript({"Gui", -1, script.source, true});
        sessionState.game.scriptRuntime->step(0.0f);
        const std::deque<std::string>& output = scriptState.scriptOutputLines;
        ASSERT_TRUE(output.empty()) << script.source << "\n" << output.front();

        draw();
        ui->frameWithMouse({250.0f, 60.0f}, false, [] { drawScriptGui(1.5f); });
        const ImDrawData* drawn = ImGui::GetDrawData();
        ASSERT_NE(drawn, nullptr);
        int count = 0;
        for (const ImDrawList* list : drawn->CmdLists) {
            for (const ImDrawVert& vertex : list->VtxBuffer) {
                ++count;
                ASSERT_TRUE(std::fabs(vertex.pos.x) <= 4.0e6f && std::fabs(vertex.pos.y) <= 4.0e6f)
                    << vertex.pos.x << ", " << vertex.pos.y << " after\n" << script.source;
            }
        }
        // The objects the value doesn't touch are still drawn.
        EXPECT_GT(count, 0) << script.source;
    }
}

} // namespace
