// The in-game interface at the window sizes and scales players use, drawn
// whole (every element shown, long names, a full chat, ten tools, the
// debug overlay): every element fits the window and none covers another.

#include "headless_ui.h"

#include "graphics/graphics_state.h"
#include "session/chat.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/debug_overlay.h"
#include "ui/fitted_text.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/pause_menu.h"
#include "ui/screens.h"
#include "world/character.h"

#include <algorithm>
#include <cstring>
#include <imgui_internal.h>
#include <string>
#include <vector>

namespace {

struct Screen {
    ImVec2 display;
    float uiScale;
    size_t tools;
    bool noRoomForTheList = false;
};

// 1280 x 720 at scale 1.85 is a 2x density screen; 2368 x 1332 is what the
// window-size rule scales by 1.85.
const Screen kScreens[] = {
    {{1280, 720}, 1.0f, 10}, {{1280, 720}, 1.0f, 8},   {{1024, 600}, 1.0f, 10}, {{1024, 600}, 1.0f, 6},
    {{1280, 720}, 1.85f, 10}, {{1280, 720}, 1.85f, 3}, {{2368, 1332}, 1.85f, 10}, {{1920, 1080}, 1.0f, 10},
    {{640, 480}, 1.0f, 10}, // the chat moves above the hotbar
    // A 2x density screen in smaller windows: the player list keeps fewer
    // columns or no room at all.
    {{1024, 600}, 1.85f, 10}, {{800, 600}, 1.85f, 10, true}, {{640, 480}, 1.85f, 10, true},
    {{320, 240}, 1.0f, 10, true}, {{320, 240}, 1.85f, 10, true},
};

const std::string kLongName = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"; // 32 bytes, the longest a name gets

// The scale the HUD is drawn at on the screen's display.
float hudScaleOf(const Screen& s)
{
    return hudScale(s.display, s.uiScale);
}

std::string describe(const Screen& s)
{
    return std::to_string(static_cast<int>(s.display.x)) + "x" + std::to_string(static_cast<int>(s.display.y)) +
           " at " + std::to_string(s.uiScale) + ", " + std::to_string(s.tools) + " tools";
}

struct Element {
    std::string name;
    HudBox box;
};

class HudLayoutTest : public GameUiTest {
protected:
    // `settings`: the interface library's settings file as a new start of
    // the client reads it.
    void show(const Screen& screen, const std::string& settings = "")
    {
        useClientLook(screen.uiScale);
        io->DisplaySize = screen.display;
        if (!settings.empty()) {
            interfaceState.debugOverlayDisplay = {0.0f, 0.0f};
            addDebugOverlaySettings();
            ImGui::LoadIniSettingsFromMemory(settings.c_str(), settings.size());
        }
        sessionState.appState = AppState::InGame;
        sessionState.connection.connected = true;
        sessionState.connection.localPlayerId = 1;
        if (sessionState.localCharacter == nullptr)
            sessionState.localCharacter = addCharacter(glm::vec3(0, 5, 0), false);
        sessionState.localCharacter->health = 40.0f;
        sessionState.connection.playerList.clear();
        for (int id = 1; id <= 12; ++id) {
            listPlayer(id, id % 2 == 0 ? kLongName : "Player" + std::to_string(id));
            sessionState.game.playerStats[id] = {{"Kills", "12"}, {"Deaths", "3"}, {"Score", "1200"}};
            // The local player's team is listed second.
            sessionState.game.teamsByPlayer[id] = id % 2 == 0 ? TeamInfo {"Blue", {0, 0, 1}} : TeamInfo {"Red", {1, 0, 0}};
        }
        sessionState.game.toolSlots.clear();
        for (size_t i = 0; i < screen.tools; ++i) {
            ToolSlot slot {};
            slot.toolId = static_cast<uint32_t>(i);
            std::strcpy(slot.name, "Tool");
            sessionState.game.toolSlots.push_back(slot);
        }
        sessionState.chatLog.clear();
        for (int i = 0; i < 90; ++i)
            addChatMessage(i % 3 == 0 ? kLongName : "Ann", "Hello from line " + std::to_string(i), false);
        // On a window with no free area, the overlay opens over the rest.
        interfaceState.debugOverlayVisible = layoutHud(screen.display, hudScaleOf(screen), screen.tools).debugOverlayFree;
        interfaceState.chatVisible = true;
        interfaceState.playerListVisible = true;
        io->MousePos = {-1.0f, -1.0f};
        // The dock sizes itself over a few frames; the health bar fades in.
        for (int i = 0; i < 30; ++i)
            frame(drawAll);
    }

    static void drawAll()
    {
        drawDebugOverlay(ImGui::GetIO());
        drawGameHud(ImGui::GetStyle().FontScaleMain);
    }

    static std::vector<Element> elements()
    {
        std::vector<Element> found;
        for (const char* name : {"Dock", "Hotbar", "ChatHud", "PlayerList", "Debug Info"}) {
            ImGuiWindow* window = ImGui::FindWindowByName(name);
            if (window != nullptr && window->Active)
                found.push_back({name, {window->Pos, {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}}});
        }
        HudLayout layout = currentHudLayout(hudScale(ImGui::GetIO().DisplaySize, ImGui::GetStyle().FontScaleMain));
        found.push_back({"health bar", layout.healthBar});
        return found;
    }

    // The elements the debug overlay covers, and where it is.
    static std::vector<std::string> coveredByTheOverlay(HudBox* overlay)
    {
        std::vector<std::string> covered;
        std::vector<Element> shown = elements();
        auto found = std::find_if(shown.begin(), shown.end(), [](const Element& e) { return e.name == "Debug Info"; });
        if (found == shown.end())
            return {"(no overlay)"};
        *overlay = found->box;
        if (!overlay->inside(ImGui::GetIO().DisplaySize))
            covered.push_back("(outside the window)");
        for (const Element& element : shown)
            if (element.name != found->name && element.box.overlaps(found->box))
                covered.push_back(element.name);
        return covered;
    }
};

TEST_F(HudLayoutTest, EveryElementFitsTheWindowAndNoneCoversAnother)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(describe(screen));
        show(screen);
        std::vector<Element> shown = elements();
        ImGuiWindow* list = ImGui::FindWindowByName("PlayerList");
        const bool listShown = list != nullptr && list->Active;
        EXPECT_NE(listShown, screen.noRoomForTheList);
        EXPECT_EQ(shown.size(), 4u + listShown + interfaceState.debugOverlayVisible);
        for (size_t i = 0; i < shown.size(); ++i) {
            const HudBox& a = shown[i].box;
            EXPECT_TRUE(a.inside(screen.display)) << shown[i].name
                << shown[i].name << " (" << a.min.x << ", " << a.min.y << ") - (" << a.max.x << ", " << a.max.y << ")";
            // At least the layout's 8-unit spacing apart.
            float half = 4.0f * hudScaleOf(screen) - 0.5f;
            HudBox around {{a.min.x - half, a.min.y - half}, {a.max.x + half, a.max.y + half}};
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const HudBox& b = shown[j].box;
                EXPECT_FALSE(around.overlaps({{b.min.x - half, b.min.y - half}, {b.max.x + half, b.max.y + half}}))
                    << shown[i].name << " and " << shown[j].name;
            }
        }

        // The chat's lines in view keep to the chat, and a long name leaves
        // the start of the text on its row.
        ImGuiWindow* chat = ImGui::FindWindowByName("ChatHud");
        ASSERT_NE(chat, nullptr);
        int linesSeen = 0;
        for (const PlacedText& text : placedTexts()) {
            if (text.text.rfind("Hello from line", 0) != 0 || text.min.y < chat->Pos.y ||
                text.max.y > chat->Pos.y + chat->Size.y)
                continue;
            ++linesSeen;
            EXPECT_GE(text.min.x, chat->Pos.x);
            EXPECT_LE(text.max.x, chat->Pos.x + chat->Size.x);
        }
        // A window of 320 x 240 has room for two.
        EXPECT_GE(linesSeen, screen.display.y < 300.0f ? 2 : 3);

        // The player list shows at least the local player (whose team is
        // listed second), a team header and what it leaves out.
        if (!listShown)
            continue;
        EXPECT_GE(list->Size.y, (38.0f + 8.0f + 3 * 30.0f) * hudScaleOf(screen) - 0.5f);
        ImVec2 local = findItem(ImHashStr("row", 0, list->GetID(1)), list->Pos.x + list->Size.x / 2, drawAll);
        EXPECT_GT(local.y, list->Pos.y + 38.0f * hudScaleOf(screen));
        EXPECT_LT(local.y, list->Pos.y + list->Size.y);
    }
}

// A debug overlay whose place was kept from a larger window, as first
// opened there or moved by the player, opens on a smaller window clear of the
// chat, the hotbar, the player list and the rest; it stays so when switched
// off and on and at the next start. A place chosen on the smaller window
// stays where the player puts it.
TEST_F(HudLayoutTest, OverlayKeptFromALargerWindowGoesBackToTheFreeArea)
{
    struct Case {
        Screen large;
        ImVec2 movedTo, movedSize; // zero: where it first opened
        Screen small;
    };
    const Screen wide {{1920, 1080}, 1.0f, 10};
    const Case cases[] = {
        {wide, {}, {}, {{1280, 720}, 1.0f, 10}},
        {wide, {}, {}, {{1024, 600}, 1.0f, 10}},
        {wide, {1320, 560}, {580, 500}, {{1280, 720}, 1.0f, 10}},
        {wide, {450, 300}, {430, 680}, {{1024, 600}, 1.0f, 10}},
        {{{2368, 1332}, 1.85f, 10}, {}, {}, {{1280, 720}, 1.85f, 10}},
    };
    auto saved = [] {
        size_t size = 0;
        const char* text = ImGui::SaveIniSettingsToMemory(&size);
        return std::string(text, size);
    };
    HudBox overlay;
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.large) + " moved to " + std::to_string(c.movedTo.x) + " then " + describe(c.small));
        show(c.large, "\n");
        if (c.movedSize.x > 0) {
            ImGui::SetWindowPos("Debug Info", c.movedTo);
            ImGui::SetWindowSize("Debug Info", c.movedSize);
            for (int i = 0; i < 3; ++i)
                frame(drawAll);
        }
        ASSERT_EQ(coveredByTheOverlay(&overlay), std::vector<std::string> {});
        std::string settings = saved();
        ASSERT_NE(settings.find("[DebugOverlay][Display]"), std::string::npos);

        show(c.small, settings);
        EXPECT_EQ(coveredByTheOverlay(&overlay), std::vector<std::string> {})
            << overlay.min.x << "," << overlay.min.y << " - " << overlay.max.x << "," << overlay.max.y;
        HudBox fitted = overlay;

        interfaceState.debugOverlayVisible = false;
        for (int i = 0; i < 5; ++i)
            frame(drawAll);
        interfaceState.debugOverlayVisible = true;
        for (int i = 0; i < 5; ++i)
            frame(drawAll);
        EXPECT_EQ(coveredByTheOverlay(&overlay), std::vector<std::string> {});
        EXPECT_EQ(overlay.min.x, fitted.min.x);
        EXPECT_EQ(overlay.min.y, fitted.min.y);
        EXPECT_EQ(overlay.max.x, fitted.max.x);
        EXPECT_EQ(overlay.max.y, fitted.max.y);

        // Moved over the chat on this window: there it stays, at this
        // start and the next.
        ImVec2 chat = ImGui::FindWindowByName("ChatHud")->Pos;
        ImGui::SetWindowPos("Debug Info", chat);
        ImGui::SetWindowSize("Debug Info", {200, 150});
        for (int i = 0; i < 3; ++i)
            frame(drawAll);
        settings = saved();
        show(c.small, settings);
        for (int i = 0; i < 3; ++i)
            frame(drawAll);
        EXPECT_NE(coveredByTheOverlay(&overlay), std::vector<std::string> {});
        EXPECT_EQ(overlay.min.x, chat.x);
        EXPECT_EQ(overlay.min.y, chat.y);
    }
}

// The hotbar stays centred while it clears the chat, then moves beside it,
// then shrinks beside it down to half its size; past that the chat moves
// up above it.
TEST(HudLayout, HotbarAndChatGiveWayInTurn)
{
    enum Placement { Centred, Beside, Shrunk, ChatAbove };
    const struct {
        Screen screen;
        Placement placement;
    } cases[] = {
        {{{1280, 720}, 1.0f, 6}, Centred},   {{{1280, 720}, 1.0f, 8}, Beside},
        {{{1280, 720}, 1.0f, 10}, Beside},   {{{1024, 600}, 1.0f, 8}, Beside},
        {{{1280, 720}, 1.85f, 10}, Shrunk},  {{{800, 600}, 1.0f, 10}, Shrunk},
        {{{640, 480}, 1.0f, 10}, ChatAbove}, {{{1920, 1080}, 1.0f, 10}, Centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.screen));
        const float u = c.screen.uiScale;
        const ImVec2 display = c.screen.display;
        HudLayout layout = layoutHud(display, u, c.screen.tools);
        const HotbarLayout& row = layout.hotbar;
        const bool chatInCorner = layout.chat.max.y == display.y - 12.0f * u;
        switch (c.placement) {
        case Centred:
            EXPECT_FLOAT_EQ(row.box.min.x + row.box.max.x, display.x);
            EXPECT_FLOAT_EQ(row.slot, 60.0f * u);
            EXPECT_TRUE(chatInCorner);
            break;
        case Beside:
        case Shrunk:
            EXPECT_FLOAT_EQ(row.box.min.x, layout.chat.max.x + 8.0f * u);
            if (c.placement == Beside)
                EXPECT_FLOAT_EQ(row.slot, 60.0f * u);
            else
                EXPECT_TRUE(row.slot < 60.0f * u && row.slot >= 30.0f * u) << row.slot;
            EXPECT_TRUE(chatInCorner);
            break;
        case ChatAbove:
            EXPECT_FLOAT_EQ(row.box.min.x + row.box.max.x, display.x);
            EXPECT_FLOAT_EQ(layout.chat.max.y, row.box.min.y - 8.0f * u);
            break;
        }
        EXPECT_LE(row.box.max.x, display.x - 12.0f * u);
    }
}

// A press in the chat's input takes the keyboard there, and opens no card
// of a name tag behind it; the mouse over a slot is the slot's.
TEST_F(HudLayoutTest, TheChatInputAndTheSlotsEachTakeTheirOwnClicks)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(describe(screen));
        show(screen);
        ImGuiWindow* chat = ImGui::FindWindowByName("ChatHud");
        ImGuiWindow* hotbar = ImGui::FindWindowByName("Hotbar");
        ASSERT_NE(chat, nullptr);
        ASSERT_NE(hotbar, nullptr);
        // The input line spans the chat's width just above its bottom padding.
        const float u = hudScaleOf(screen);
        const float frameHeight = ImGui::GetFrameHeight() * u / screen.uiScale;
        ImVec2 input {chat->Pos.x + chat->Size.x - 20.0f * u, chat->Pos.y + chat->Size.y - 10.0f * u - frameHeight / 2};
        // Name tags lie behind every window: one under the input does not
        // take its click.
        interfaceState.nameTagRects = {{2, input.x - 50.0f, input.y - 10.0f, input.x + 50.0f, input.y + 10.0f}};
        click(input, drawAll);
        frame(drawAll);
        EXPECT_TRUE(interfaceState.chatInputActive);
        EXPECT_EQ(sessionState.playerCard.playerId, -1);
        ImGui::ClearActiveID();
        frame(drawAll);

        HotbarLayout row = currentHudLayout(hudScaleOf(screen)).hotbar;
        ImVec2 first {row.box.min.x + row.slot / 2, row.rowTop + row.slot / 2};
        io->MousePos = first;
        frame(drawAll);
        frame(drawAll);
        EXPECT_EQ(GImGui->HoveredId, ImHashStr("slot", 0, hotbar->GetID(0)));
    }
}

// The Players page: a long name is cut before "View" and "You", at every
// size.
TEST_F(HudLayoutTest, PauseMenuRowsKeepTheNameClearOfViewAndYou)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(describe(screen));
        show(screen);
        sessionState.connection.localPlayerId = 2; // a long name with "You" after it
        // The list under the menu has a "You" of its own.
        interfaceState.playerListVisible = false;
        interfaceState.pauseMenuOpen = true;
        interfaceState.pauseMenuPage = 0;
        for (int i = 0; i < 30; ++i)
            frame(drawAll);
        std::vector<PlacedText> row;
        for (const PlacedText& text : placedTexts())
            if (text.text == "View" || text.text == "You" || text.text.rfind("WWW", 0) == 0)
                row.push_back(text);
        ASSERT_GE(row.size(), 3u);
        for (size_t i = 0; i < row.size(); ++i) {
            EXPECT_GE(row[i].min.x, row[i].roomMin.x - 0.5f) << row[i].text;
            EXPECT_LE(row[i].max.x, row[i].roomMax.x + 0.5f) << row[i].text;
            HudBox a {row[i].min, row[i].max};
            for (size_t j = i + 1; j < row.size(); ++j)
                EXPECT_FALSE(a.overlaps({row[j].min, row[j].max})) << row[i].text << " and " << row[j].text;
        }
        interfaceState.pauseMenuOpen = false;
    }
}

// The debug overlay's first size, saved with the window's settings, fits
// the window and leaves the other elements clear.
TEST_F(HudLayoutTest, DebugOverlayOpensInsideTheWindowClearOfTheHud)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(describe(screen));
        const float u = hudScaleOf(screen);
        HudLayout layout = layoutHud(screen.display, u, screen.tools);
        EXPECT_TRUE(layout.debugOverlay.inside(screen.display));
        // Small windows at a large scale leave no free area for it, nor
        // does the smallest window.
        EXPECT_EQ(layout.debugOverlayFree, !((u > 1.0f && screen.display.x < 1280.0f) || screen.display.x < 400.0f));
        if (!layout.debugOverlayFree)
            continue;
        for (const HudBox& other : {layout.healthBar, layout.dock, layout.hotbar.box, layout.chat})
            EXPECT_FALSE(layout.debugOverlay.overlaps(other));
        EXPECT_GE(layout.debugOverlay.width(), 200.0f * u);
        EXPECT_GE(layout.debugOverlay.height(), 120.0f * u);
    }

    // A size saved with a taller window is cut down to this one, and the
    // window is moved back inside.
    useClientLook(1.0f);
    io->DisplaySize = {1280, 720};
    interfaceState.debugOverlayVisible = true;
    auto overlay = [] { drawDebugOverlay(ImGui::GetIO()); };
    frame(overlay);
    ImGui::SetWindowPos("Debug Info", {900, 500});
    ImGui::SetWindowSize("Debug Info", {379, 788});
    frame(overlay);
    frame(overlay);
    ImGuiWindow* window = ImGui::FindWindowByName("Debug Info");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE((HudBox {window->Pos, {window->Pos.x + window->Size.x, window->Pos.y + window->Size.y}}.inside(
        {1280, 720})));
}

} // namespace
