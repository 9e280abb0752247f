#pragma once

// The interface on a real hidden window: the library's GLFW and OpenGL 3
// back ends as the client starts them, input arriving through the GLFW
// callbacks they installed, and frames drawn by Mesa and read back.

#include "gl_test_support.h"
#include "graphics/window.h"
#include "support/interface_windows.h"
#include "support/temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <imgui.h>
#include <memory>
#include <string>
#include <vector>

struct ImGuiWindow;

class InterfaceWindowTest : public ::testing::Test {
protected:
    // A 1280 x 720 window, the interface on it with its settings file in a
    // runtime folder of the test's own.
    void SetUp() override;
    void TearDown() override;

    // Closes the window, its interface saving its settings as the client's
    // does; then opens one of `width` x `height`, as a new start of the
    // client does: a new interface reads the settings file again.
    void closeWindow();
    void openWindow(int width, int height);
    // The interface's sizes and fonts as the client's at `scale`, in place
    // of the scale startInterface chose for the window.
    void useScale(float scale);

    static void resetScreens();

    // One frame as the frame loop runs it, drawn into the target.
    void frame(const std::function<void()>& draw);
    void key(int glfwKey, int action);
    void tapKey(int glfwKey);
    // The test's mouse: in the window at `point` from now on. Each frame
    // tells the back end again, after the display's own events, so another
    // program's windows coming and going on the display (which moves the
    // focus and the display's pointer out of this window) do not move it.
    void mouseTo(ImVec2 point);
    void mouseButton(int action);
    // The mouse moved to `point`, then a left press and release there, a
    // frame each.
    void clickAt(ImVec2 point, const std::function<void()>& draw);

    // Moves the mouse down a vertical line at x (the middle of the screen
    // when negative) until the item `label` of window `windowName` is
    // hovered; false when it never is.
    bool pointAt(const char* windowName, const char* label, const std::function<void()>& draw, ImVec2& found,
                 float x = -1.0f);

    TempDir runtimeFolder;
    bool mouseInWindow = false;
    ImVec2 mouse {-1.0f, -1.0f};
    std::unique_ptr<Window> window;
    // The frames are drawn here, so they can be read back whatever the
    // window system does with a hidden window.
    std::unique_ptr<OffscreenTarget> target;
    float uiScale = 1.0f;
};
