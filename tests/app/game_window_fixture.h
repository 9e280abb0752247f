#pragma once

// A joined game in a real hidden window: events go in through the callbacks
// installed on it, and each frame runs as the frame loop runs it in a game.

#include "app/frame_loop.h"
#include "graphics/window.h"
#include "session_fixture.h"
#include "support/display.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "ui/screens.h"

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <imgui.h>
#include <memory>
#include <string>

class GameWindowTest : public SessionTest {
protected:
    virtual const char* windowTitle() const = 0;
    // Callbacks the client installs before the interface's back end, which
    // chains to them.
    virtual void installClientCallbacks() { }
    // What the frame loop does after the HUD that the test takes part in.
    virtual void afterHud() { }

    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no display (run under xvfb-run -a)";
        SessionTest::SetUp();
        // The menus, HUD panels and overlay as a fresh client has them,
        // whatever an earlier test left open.
        resetInterfaceState();
        std::string error;
        ASSERT_TRUE(startWindowLibrary(error)) << error;
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = std::make_unique<Window>(1280, 720, windowTitle());
        installClientCallbacks();
        startInterface(window->handle);
        connectClient();
        joinDemoWorld();
    }
    void TearDown() override
    {
        if (window) {
            stopInterface();
            window.reset();
            glfwDefaultWindowHints();
        }
        SessionTest::TearDown();
    }

    // One frame, 1/60 s after the last one on the clock the interface back
    // end reads, however busy the machine is.
    void frame()
    {
        interfaceClock += 1.0 / 60.0;
        glfwSetTime(interfaceClock);
        window->pollEvents();
        beginInterfaceFrame();
        handleFrameKeys();
        drawGameHud(1.0f);
        afterHud();
        ImGui::Render();
        settle(1);
    }

    std::unique_ptr<Window> window;
    double interfaceClock = 1.0;
};
