// Sign-ins waiting on a website that never answers, in a real window: the
// password screen's submit and start-up's token check. The waiting frames
// keep the window drawing the screen, busy, from the first one, and closing
// the window ends the wait.

#include "app/frame_loop.h"
#include "graphics/window.h"
#include "localisation/localisation_state.h"
#include "platform/close_request.h"
#include "platform/text_fields.h"
#include "support/display.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "test_website.h"
#include "ui/fitted_text.h"
#include "ui/interface_setup.h"
#include "ui/interface_state.h"
#include "ui/menu_screens.h"
#include "web/http_client.h"
#include "web/web_state.h"

#include <GLFW/glfw3.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <imgui.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFramesBeforeClosing = 5;

struct WaitingFrames {
    int drawn = 0;
    int busy = 0;
    // Every text the waiting frames drew.
    std::vector<std::string> shown;
    // After this many frames the player closes the window (0: never).
    int closeAfter = kFramesBeforeClosing;
};
WaitingFrames waiting;

// The frame loop's own waiting frame, counted.
void countedWaitingFrame()
{
    int before = ImGui::GetFrameCount();
    drawWaitingFrame();
    if (ImGui::GetFrameCount() == before)
        return;
    ++waiting.drawn;
    for (const PlacedText& placed : placedTexts()) {
        waiting.shown.push_back(placed.text);
        if (placed.text == "Signing in...")
            ++waiting.busy;
    }
    if (waiting.drawn == waiting.closeAfter)
        glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
}

void resetValues()
{
    resetSessionState();
    resetInterfaceState();
    resetWebState();
    localisationState.englishUi = true;
}

class SignInWaitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "no display (run under xvfb-run -a)";
        resetValues();
        waiting = {};
        std::string error;
        ASSERT_TRUE(website.start(0, error)) << error;
        copyToBuffer(webState.webBase, website.base());
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = std::make_unique<Window>(1280, 720, "sign-in wait");
        startInterface(window->handle);
    }
    void TearDown() override
    {
        if (window) {
            stopInterface();
            window.reset();
            glfwDefaultWindowHints();
        }
        website.stop();
        clearCloseRequest();
        resetValues();
    }

    TestWebsite website;
    std::unique_ptr<Window> window;
};

}

TEST_F(SignInWaitWindowTest, FramesKeepComingWithTheBusyScreenUntilTheWindowIsClosed)
{
    WebAnswer never;
    never.delayMs = 10 * 60 * 1000;
    website.setAnswer("POST", "/api/login", never);
    sessionState.appState = AppState::PasswordLogin;
    std::strcpy(sessionState.loginUsername, "ann");
    std::strcpy(sessionState.loginPassword, "secret");
    submitPasswordLogin();

    runSubmittedPasswordSignIn(countedWaitingFrame);
    EXPECT_EQ(waiting.drawn, kFramesBeforeClosing);
    EXPECT_EQ(waiting.busy, kFramesBeforeClosing);
    // The close became a close request, which the frame loop ends on; the
    // sign-in gave up without an answer.
    EXPECT_TRUE(closeRequested());
    EXPECT_FALSE(sessionState.passwordSignInBusy);
    EXPECT_EQ(sessionState.appState, AppState::PasswordLogin);
    EXPECT_STREQ(sessionState.errorText, "Could not reach ZORV. Check your connection.");
    ASSERT_EQ(website.requests().size(), 1u);
    EXPECT_EQ(website.requests()[0].path, "/api/login");
}

// Start-up checks a saved token on the sign-in screen, and a token from the
// command line on the play menu, before the frame loop runs.
TEST_F(SignInWaitWindowTest, StartUpTokenCheckDrawsTheScreenBusyFromTheFirstWaitingFrame)
{
    WebAnswer never;
    never.delayMs = 10 * 60 * 1000;
    website.setAnswer("POST", "/api/verify", never);
    struct Case {
        bool tokenGiven;
        AppState screen;
    };
    for (const Case& c : {Case {false, AppState::SignIn}, Case {true, AppState::PlayMenu}}) {
        SCOPED_TRACE(c.tokenGiven ? "token given" : "saved token");
        resetValues();
        copyToBuffer(webState.webBase, website.base());
        waiting = {};
        clearCloseRequest();
        glfwSetWindowShouldClose(window->handle, GLFW_FALSE);
        sessionState.appState = c.screen;
        if (c.tokenGiven)
            copyToBuffer(webState.authToken, "given-token");

        setRequestWaitHook(countedWaitingFrame);
        checkTokenAtStartup(c.tokenGiven, "saved-token");
        setRequestWaitHook(nullptr);
        EXPECT_EQ(waiting.drawn, kFramesBeforeClosing);
        EXPECT_EQ(waiting.busy, kFramesBeforeClosing);
        EXPECT_TRUE(closeRequested());
        EXPECT_FALSE(signInUnderWay());
        EXPECT_EQ(sessionState.appState, c.screen);
    }
}

// A token from the command line is checked on the play menu: until the
// website has answered, the greeting names no one, neither the session's
// start name nor the one to come; then it greets the name the website gave.
TEST_F(SignInWaitWindowTest, PlayMenuGreetsNoOneUntilTheWebsiteHasAnswered)
{
    WebAnswer slow;
    slow.delayMs = 1000;
    slow.body = R"({"success":true,"username":"tester"})";
    website.setAnswer("POST", "/api/verify", slow);
    sessionState.appState = AppState::PlayMenu;
    copyToBuffer(webState.authToken, "given-token");

    waiting.closeAfter = 0;
    setRequestWaitHook(countedWaitingFrame);
    checkTokenAtStartup(true, "");
    setRequestWaitHook(nullptr);
    ASSERT_GT(waiting.drawn, 0);
    EXPECT_GT(waiting.busy, 0);
    for (const std::string& text : waiting.shown) {
        EXPECT_EQ(text.find("Guest"), std::string::npos) << text;
        EXPECT_EQ(text.find("tester"), std::string::npos) << text;
        EXPECT_EQ(text.find("Hi, "), std::string::npos) << text;
    }

    ASSERT_FALSE(signInUnderWay());
    EXPECT_STREQ(webState.username, "tester");
    drawWaitingFrame();
    bool greeted = false;
    for (const PlacedText& placed : placedTexts())
        greeted = greeted || placed.text == "Hi, tester";
    EXPECT_TRUE(greeted);
}
