/*
 * Checks that the sign-in screen's browser button starts a local listener and starts over when
 * pressed again while it waits.
 */
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "support/headless_interface.h"
#include "ui/interface_state.h"
#include "ui/menu_screens.h"
#include "ui/screens.h"
#include "web/browser_sign_in.h"
#include "web/web_state.h"
#include "client_session.h"

#include <gtest/gtest.h>

namespace {

class MenuBrowserSignInTest : public ClientSessionTest {
protected:
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        copyToBuffer(webState.webBase, website.base());
    }
    void TearDown() override
    {
        // The listener a click opened is stopped before the base tear-down, so no socket outlives
        // the test even when an assertion ended it early.
        webState.signInServer.stop();
        ClientSessionTest::TearDown();
    }
    static void signIn() { drawSignInScreen(1.0f); }

    HeadlessInterface ui {{1280.0f, 720.0f}};
};

}

TEST_F(MenuBrowserSignInTest, ButtonStartsTheListenerAndWaitsAgainOnASecondPress)
{
    // An earlier error is shown first so the test can see the click clear it.
    showErrorLine("old");
    ImVec2 button = ui.locate("PlayerAuth", "Sign in with browser##login", signIn);
    ASSERT_GE(button.x, 0.0f);
    ui.click(button, signIn);
    EXPECT_NE(webState.signInServer.listenSocket, kInvalidSocket);
    EXPECT_FALSE(sessionState.errorShown);

    // While waiting the same button reads differently and starts over.
    std::string firstState = webState.signInServer.expectedState;
    ImVec2 waiting = ui.locate("PlayerAuth", "Waiting for browser...##login", signIn);
    ASSERT_GE(waiting.x, 0.0f);
    ui.click(waiting, signIn);
    EXPECT_NE(webState.signInServer.listenSocket, kInvalidSocket);
    // A second press restarts the wait with a fresh expected state, so an answer meant for the
    // first attempt would no longer match.
    EXPECT_NE(webState.signInServer.expectedState, firstState);
}
