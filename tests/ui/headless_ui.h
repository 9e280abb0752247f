#pragma once

#include "support/headless_interface.h"
#include "support/interface_windows.h"
#include "world/character.h"
#include "world/part.h"
#include "world/physics_world.h"

#include <deque>
#include <functional>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ImGuiWindow;

// The headless interface for one test (1280 x 720, 60 frames a second),
// with ways to find and press items by their ids.
class HeadlessUi : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new interface that looks as the client's does at `uiScale`: its
    // fonts loaded and every size scaled, on a display 1280 x 720 times the
    // scale.
    void useClientLook(float uiScale);

    void frame(const std::function<void()>& draw);
    // Everything the frame's windows wrote as text, one item a line.
    std::string frameText(const std::function<void()>& draw);
    void pressKey(ImGuiKey key, const std::function<void()>& draw);
    // A left press and release at `at`, one frame each.
    void click(ImVec2 at, const std::function<void()>& draw);

    // The id of the item `label` drawn directly in the window
    // windowNamed(`windowPrefix`) finds.
    static ImGuiID itemId(const std::string& windowPrefix, const std::string& label);
    // Moves the mouse down a vertical line at x until the item is hovered;
    // the point found, or (-1, -1).
    ImVec2 findItem(ImGuiID id, float x, const std::function<void()>& draw);
    // Clicks the item found on that line; false when it is not there.
    bool clickItem(ImGuiID id, float x, const std::function<void()>& draw);
    // Where the mouse finds each of `ids`, a frame a point `step` pixels
    // apart: down the display's height at x, then across its width at the
    // middle of each item found. What is covered by another item, clipped
    // away or off the display is not found, so an item covered in part
    // comes out smaller than it is drawn.
    std::map<ImGuiID, ImRect> hoveredRects(const std::vector<ImGuiID>& ids, float x, float step,
                                           const std::function<void()>& draw);

    std::unique_ptr<HeadlessInterface> ui;
    ImGuiIO* io = nullptr;
};


// The session values the in-game interface reads, at their start values,
// with real characters on a real physics world when a test adds them.
class GameUiTest : public HeadlessUi {
protected:
    void SetUp() override;
    void TearDown() override;

    static void listPlayer(int playerId, const std::string& name, int userId = 0);
    // A character standing with its root at `root`, for the session to own.
    std::unique_ptr<Character> addCharacter(glm::vec3 root, bool remote);

    std::unique_ptr<PhysicsWorld> physics;
    std::deque<Part> parts;
};
