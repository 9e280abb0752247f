// The frame loop: each frame's order of input, interface, game steps and
// drawing, with the frame clock and the loop's own keys.
//
// [SECTION] Frame clock
// [SECTION] Frame keys
// [SECTION] Frame loop

#include "app/frame_loop.h"
#include "script/script_runtime.h"
#include "script/script_state.h"

#include "audio/sound_manager.h"
#include "graphics/frame_pacer.h"
#include "graphics/graphics_state.h"
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "graphics/window.h"
#include "graphics/world_passes.h"
#include "platform/game_clock.h"
#include "platform/close_request.h"
#include "platform/log_lines.h"
#include "session/character_input.h"
#include "session/game_frame_steps.h"
#include "session/mouse_look.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "ui/debug_overlay.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "ui/name_tags.h"
#include "ui/screens.h"
#include "web/browser_sign_in.h"
#include "world/part.h"

#include <GLFW/glfw3.h>
#include <epoxy/gl.h>
#include <imgui.h>

//-----------------------------------------------------------------------------
// [SECTION] Frame clock
//-----------------------------------------------------------------------------

void startFrameClock()
{
    sessionState.lastFrameTime = static_cast<float>(gameClockSeconds());
}

float advanceFrameClock()
{
    float now = static_cast<float>(gameClockSeconds());
    sessionState.frameDeltaTime = now - sessionState.lastFrameTime;
    sessionState.lastFrameTime = now;
    return sessionState.frameDeltaTime;
}

//-----------------------------------------------------------------------------
// [SECTION] Frame keys
//-----------------------------------------------------------------------------

void handleFrameKeys()
{
    for (const KeyEdge& edge : frameKeyEdges()) {
        if (!edge.pressed)
            continue;
        if (edge.key == ImGuiKey_F3)
            interfaceState.debugOverlayVisible = !interfaceState.debugOverlayVisible;
        if (edge.key == ImGuiKey_Escape && sessionState.mouseLookActive)
            endMouseLook();
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Frame loop
//-----------------------------------------------------------------------------

namespace {

// The first frames log their interface steps, to tell a stuck start-up apart.
constexpr int kLoggedFrames = 5;

void clearToSky(int width, int height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glViewport(0, 0, width, height);
    glClearColor(skyClearColour.r, skyClearColour.g, skyClearColour.b, skyClearColour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void drawScreens(float uiScale)
{
    switch (sessionState.appState) {
    case AppState::SignIn: drawSignInScreen(uiScale); break;
    case AppState::PasswordLogin: drawPasswordLogin(uiScale); break;
    case AppState::PlayMenu: drawPlayMenu(uiScale); break;
    case AppState::InGame: break; // the game draws its own interface
    }
}

// The end of a frame: a frame that can be seen is shown and paced to the
// display; a hidden or minimised window draws nothing and sleeps until an
// event or the next frame's time, whichever comes first.
void endFrame(Window& window, FramePacer& pacer, bool shown)
{
    if (!shown) {
        window.waitForEvents(pacer.period());
        return;
    }
    window.swapBuffers();
    pacer.paceAfterSwap();
}

void shutdownClient()
{
    sessionState.game.scriptRuntime.reset();
    // The scripts' log allowance lasts the client's run; the log hears now
    // what it left out and had not told yet.
    finishScriptLog();
    shutdownAudio();
    saveInterfaceSettings();
}

void keepWindowAnswering()
{
    glfwPollEvents();
    GLFWwindow* window = glfwGetCurrentContext();
    if (window && glfwWindowShouldClose(window))
        requestClose();
}

}

void drawWaitingFrame()
{
    // Closing the window ends the wait.
    keepWindowAnswering();
    GLFWwindow* window = glfwGetCurrentContext();
    if (window == nullptr || glfwWindowShouldClose(window))
        return;
    beginInterfaceFrame();
    drawScreens(ImGui::GetStyle().FontScaleMain); // the scale startInterface set
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    clearToSky(width, height);
    renderInterfaceFrame();
    glfwSwapBuffers(window);
}

void runFrameLoop(FrameObjects& objects)
{
    Window& window = objects.window;
    FramePacer pacer(displayRefreshRate());
    startFrameClock();

    for (int frameCounter = 0;; ++frameCounter) {
        // Between two frames: the website may take its time, and the screen
        // is drawn busy meanwhile.
        runSubmittedPasswordSignIn(drawWaitingFrame);
        // Another instance starting from this install asks us to close.
        if (closeRequested())
            glfwSetWindowShouldClose(window.handle, GLFW_TRUE);
        if (window.shouldClose()) {
            shutdownClient();
            return;
        }
        window.pollEvents();

        advanceFrameClock();

        applyMouseLook(sessionState.frameDeltaTime);

        beginInterfaceFrame();
        if (frameCounter < kLoggedFrames)
            logLine("Frame ", frameCounter, " ImGui NewFrame");
        handleFrameKeys();

        pollBrowserSignIn();

        drawDebugOverlay(ImGui::GetIO());

        drawScreens(objects.uiScale);
        drawGameHud(objects.uiScale);
        endIdleMouseLook(window.handle, interfaceState.pauseMenuOpen);

        bool shown = window.isShown();
        if (sessionState.appState != AppState::InGame) {
            if (shown) {
                clearToSky(window.getWidth(), window.getHeight());
                renderInterfaceFrame();
            } else {
                ImGui::EndFrame();
            }
            endFrame(window, pacer, shown);
            continue;
        }

        runGameFrameSteps(sessionState.frameDeltaTime, readCharacterInput(window.handle, sessionState.frameDeltaTime, interfaceState.pauseMenuOpen));
        if (!shown) {
            ImGui::EndFrame();
            endFrame(window, pacer, shown);
            continue;
        }

        glm::mat4 lightSpace = objects.shadowMap.lightSpaceMatrix(worldLightPosition);
        renderShadowPass(objects.renderer, objects.shadowMap, objects.worldParts, lightSpace);
        int width = window.getWidth();
        int height = window.getHeight();
        const Camera& camera = graphicsState.mainCamera;
        renderMainPass(objects.renderer, objects.skybox, objects.shadowMap, objects.worldParts, camera, 0, width,
                       height, lightSpace, graphicsState.defaultFaceTexture);

        drawNameTags(camera.getViewMatrix(),
                     camera.getProjectionMatrix(static_cast<float>(width), static_cast<float>(height)),
                     objects.uiScale);
        if (!renderInterfaceFrame() && frameCounter < kLoggedFrames)
            logLine("ImGui DrawData is NULL");
        endFrame(window, pacer, shown);
    }
}
