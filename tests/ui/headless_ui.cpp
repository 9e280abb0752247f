/*
 * Implements the fixtures. HeadlessUi drives an ImGui interface frame by frame: it sets keys,
 * presses the mouse, captures drawn text through ImGui's clipboard log, and finds items by moving
 * the mouse over the display and reading the hovered id. GameUiTest resets the global session,
 * web, interface and script values both before and after each test. It also builds characters on a
 * physics world that is created when the first character is added, and it keeps their parts in the
 * fixture's deque.
 */
#include "headless_ui.h"

#include "graphics/graphics_state.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "platform/text_fields.h"
#include "script/script_state.h"
#include "session/chat.h"
#include "session/player_card.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "web/web_state.h"
#include "world/character.h"

#include <algorithm>
#include <imgui_internal.h>

void HeadlessUi::SetUp()
{
    ui = std::make_unique<HeadlessInterface>();
    // io is taken after the interface exists, so it refers to the context that interface set up.
    io = &ImGui::GetIO();
}

void HeadlessUi::TearDown()
{
    ui.reset();
}

void HeadlessUi::useClientLook(float uiScale)
{
    // The old interface is destroyed before the new one is made, so the two never exist at once.
    ui.reset();
    ui = std::make_unique<HeadlessInterface>(ImVec2(1280.0f * uiScale, 720.0f * uiScale), true);
    io = &ImGui::GetIO();
    // Sizes and text scale together: at 1.5 the display is 1920 x 1080, and padding and fonts grow
    // to match.
    ImGui::GetStyle().ScaleAllSizes(uiScale);
    ImGui::GetStyle().FontScaleMain = uiScale;
}

void HeadlessUi::frame(const std::function<void()>& draw)
{
    ui->frame(draw);
}

std::string HeadlessUi::frameText(const std::function<void()>& draw)
{
    // Ending a top-level window ends the log, which then goes to the
    // clipboard: catch it there.
    static std::string captured;
    captured.clear();
    ImGui::GetPlatformIO().Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) { captured += text; };
    takeFrameKeyEdges();
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    draw();
    // Ending a top-level window may already have finished the log, so it is finished here only if
    // it is still running.
    if (GImGui->LogEnabled)
        ImGui::LogFinish();
    ImGui::Render();
    HeadlessInterface::acceptTextures();
    return captured;
}

void HeadlessUi::pressKey(ImGuiKey key, const std::function<void()>& draw)
{
    // One frame with the key down and one with it up, so draw code sees both the press and the
    // release.
    ui->setKey(key, true);
    frame(draw);
    ui->setKey(key, false);
    frame(draw);
}

void HeadlessUi::click(ImVec2 at, const std::function<void()>& draw)
{
    ui->click(at, draw);
}

ImGuiID HeadlessUi::itemId(const std::string& windowPrefix, const std::string& label)
{
    ImGuiWindow* window = windowNamed(windowPrefix);
    // The label is hashed in the window's own id scope, so items drawn inside child windows do not
    // match.
    return window ? window->GetID(label.c_str()) : 0;
}

ImVec2 HeadlessUi::findItem(ImGuiID id, float x, const std::function<void()>& draw)
{
    // Steps of 3 pixels, starting at y = 1, can pass over an item less than 3 pixels tall.
    for (float y = 1.0f; y < io->DisplaySize.y; y += 3.0f) {
        io->MousePos = ImVec2(x, y);
        frame(draw);
        frame(draw); // the hovered window follows the mouse one frame late
        if (GImGui->HoveredId == id)
            return io->MousePos;
    }
    // clickItem treats a negative x as not found.
    return ImVec2(-1, -1);
}

bool HeadlessUi::clickItem(ImGuiID id, float x, const std::function<void()>& draw)
{
    ImVec2 at = findItem(id, x, draw);
    if (at.x < 0)
        return false;
    click(at, draw);
    return true;
}

std::map<ImGuiID, ImRect> HeadlessUi::hoveredRects(const std::vector<ImGuiID>& ids, float x, float step,
                                                   const std::function<void()>& draw)
{
    auto hoveredAt = [&](ImVec2 at) {
        io->MousePos = at;
        // One frame per point, unlike findItem.
        frame(draw);
        return GImGui->HoveredId;
    };
    auto wanted = [&](ImGuiID id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::map<ImGuiID, ImRect> found;
    for (float y = 0.0f; y < io->DisplaySize.y; y += step) {
        ImGuiID id = hoveredAt({x, y});
        if (!wanted(id))
            continue;
        // The first hit makes a zero-size rectangle at (x, y); each later hit moves its bottom
        // down, so a gap in the item is counted as covered.
        auto [rect, first] = found.try_emplace(id, ImVec2(x, y), ImVec2(x, y));
        if (!first)
            rect->second.Max.y = y;
    }
    for (auto& [id, rect] : found) {
        float y = (rect.Min.y + rect.Max.y) / 2.0f;
        // The horizontal extent is rebuilt only from the sweep along the middle row.
        rect.Min.x = rect.Max.x = x;
        for (float across = 0.0f; across < io->DisplaySize.x; across += step) {
            if (hoveredAt({across, y}) != id)
                continue;
            rect.Min.x = std::min(rect.Min.x, across);
            rect.Max.x = std::max(rect.Max.x, across);
        }
    }
    // Moves the mouse off the display and draws a frame, so no item stays hovered for the caller.
    io->MousePos = {-1.0f, -1.0f};
    frame(draw);
    return found;
}

namespace {

// Runs in both SetUp and TearDown, so each test starts with these values and leaves them behind.
void resetGameValues()
{
    // The session drops the characters while the fixture's physics world
    // still exists.
    resetSessionState();
    resetWebState();
    resetInterfaceState();
    localisationState.englishUi = true;
    resetScriptState();
    graphicsState.mainCamera = Camera(glm::vec3(0.0f), glm::vec3(0, 1, 0), -90.0f, 0.0f);
}

} // namespace

void GameUiTest::SetUp()
{
    HeadlessUi::SetUp();
    resetGameValues();
}

void GameUiTest::TearDown()
{
    // The session drops its characters before physics.reset destroys the world they use.
    resetGameValues();
    physics.reset();
    HeadlessUi::TearDown();
}

void GameUiTest::listPlayer(int playerId, const std::string& name, int userId)
{
    PlayerListEntry entry {};
    entry.playerId = playerId;
    // Writes the name into the entry's fixed-size field.
    writeTextField(entry.name, sizeof(entry.name), name);
    entry.userId = userId;
    sessionState.connection.playerList.push_back(entry);
    // Registers the name in both the player list and the name map that the interface reads.
    sessionState.playerNames[playerId] = name;
}

std::unique_ptr<Character> GameUiTest::addCharacter(glm::vec3 root, bool remote)
{
    // The physics world is created on the first character and then shared by every later one.
    if (!physics) {
        physics = std::make_unique<PhysicsWorld>();
        physics->init();
    }
    glm::vec3 colour(0.5f);
    auto character
        = std::make_unique<Character>(root, physics.get(), &parts, colour, colour, colour, colour, colour, colour);
    if (remote)
        character->setNetworkControlled(true);
    // Places the root part at `root` in the shared parts.
    parts[character->rootIndex].position = root;
    return character;
}
