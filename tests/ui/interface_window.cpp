/*
 * Runs the interface on a real hidden GLFW window and renders each frame into an offscreen target.
 * SetUp opens the window and starts the interface, and closeWindow and openWindow let a test stop
 * and restart it so the settings file is read again. The test's mouse and button reach the
 * interface by calling the callbacks the back end installed on the window. frame() sends the mouse
 * again after polling each time, so the display's own pointer cannot move it.
 */
#include "interface_window.h"

#include "session/session_reset.h"
#include "support/display.h"
#include "support/window_keys.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "web/web_state.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>

void InterfaceWindowTest::SetUp()
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run -a)";
    // A hint set after the library starts survives the window's own
    // start, so the window stays hidden.
    std::string error;
    ASSERT_TRUE(startWindowLibrary(error)) << error;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The interface's settings file goes to a runtime folder of the test's own.
    webState.runtimeFolder = runtimeFolder.path();
    resetScreens();
    openWindow(1280, 720);
}

void InterfaceWindowTest::TearDown()
{
    resetScreens();
    // When SetUp skipped for lack of a display, or stopped before opening a window, there is
    // nothing to close or restore.
    if (!window)
        return;
    closeWindow();
    glfwDefaultWindowHints();
    webState.runtimeFolder = kWorkingRuntimeFolder;
}

void InterfaceWindowTest::closeWindow()
{
    // Torn down in the reverse of openWindow's order: target, then interface, then window.
    target.reset();
    stopInterface();
    window.reset();
}

void InterfaceWindowTest::openWindow(int width, int height)
{
    mouseInWindow = false;
    window = std::make_unique<Window>(width, height, "interface tests");
    uiScale = startInterface(window->handle);
    target = std::make_unique<OffscreenTarget>(width, height);
}

void InterfaceWindowTest::useScale(float scale)
{
    // ScaleAllSizes multiplies the current sizes, so this ratio takes them from the old scale to
    // the new one: going from 1.0 to 1.85 multiplies by 1.85, and going back multiplies by 1/1.85.
    ImGui::GetStyle().ScaleAllSizes(scale / uiScale);
    ImGui::GetStyle().FontScaleMain = scale;
    uiScale = scale;
}

void InterfaceWindowTest::resetScreens()
{
    resetSessionState();
    resetInterfaceState();
}

namespace {

// Calls the callback GLFW holds for `window`, as an event of the display would.
template <typename Callback, typename... Args>
void sendToInstalled(Callback (*swap)(GLFWwindow*, Callback), GLFWwindow* window, Args... args)
{
    // GLFW's setters return the previous callback, so setting null and then putting it back reads
    // the installed callback and leaves it in place.
    Callback installed = swap(window, nullptr);
    swap(window, installed);
    if (installed != nullptr)
        installed(window, args...);
}

}

void InterfaceWindowTest::frame(const std::function<void()>& draw)
{
    window->pollEvents();
    if (mouseInWindow) {
        sendToInstalled(glfwSetWindowFocusCallback, window->handle, GLFW_TRUE);
        sendToInstalled(glfwSetCursorEnterCallback, window->handle, GLFW_TRUE);
        sendToInstalled(glfwSetCursorPosCallback, window->handle, static_cast<double>(mouse.x),
                        static_cast<double>(mouse.y));
    }
    beginInterfaceFrame();
    draw();
    // The target is cleared to opaque black before the interface renders, so the pixels read back
    // hold only this frame.
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glViewport(0, 0, target->width, target->height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    renderInterfaceFrame();
}

void InterfaceWindowTest::key(int glfwKey, int action)
{
    sendWindowKey(window->handle, glfwKey, action);
}

void InterfaceWindowTest::tapKey(int glfwKey)
{
    tapWindowKey(window->handle, glfwKey);
}

void InterfaceWindowTest::mouseTo(ImVec2 point)
{
    mouseInWindow = true;
    mouse = point;
    // In the window first: the back end then takes the position from the
    // events, not from where the display's own pointer is.
    sendToInstalled(glfwSetCursorEnterCallback, window->handle, GLFW_TRUE);
    sendToInstalled(glfwSetCursorPosCallback, window->handle, static_cast<double>(point.x),
                    static_cast<double>(point.y));
}

void InterfaceWindowTest::mouseButton(int action)
{
    sendToInstalled(glfwSetMouseButtonCallback, window->handle, GLFW_MOUSE_BUTTON_LEFT, action, 0);
}

void InterfaceWindowTest::clickAt(ImVec2 point, const std::function<void()>& draw)
{
    mouseTo(point);
    // Two frames with the mouse still before the press, so the window under it is hovered when the
    // button goes down.
    frame(draw);
    frame(draw);
    mouseButton(GLFW_PRESS);
    frame(draw);
    mouseButton(GLFW_RELEASE);
    frame(draw);
}

bool InterfaceWindowTest::pointAt(const char* windowName, const char* label, const std::function<void()>& draw,
                                  ImVec2& found, float x)
{
    for (int settle = 0; settle < 3; ++settle)
        frame(draw);
    ImGuiWindow* owner = windowNamed(windowName);
    if (owner == nullptr)
        return false;
    ImGuiID id = owner->GetID(label);
    if (x < 0.0f)
        x = target->width / 2.0f;
    // Steps down three pixels at a time from the top. found is written only on a hit, and the
    // function returns false if the bottom is reached.
    for (float y = 1.0f; y < target->height; y += 3.0f) {
        mouseTo({x, y});
        frame(draw);
        frame(draw); // the hovered window follows the mouse a frame late
        if (ImGui::GetHoveredID() == id) {
            found = {x, y};
            return true;
        }
    }
    return false;
}
