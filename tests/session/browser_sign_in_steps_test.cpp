#include "session/chat_log.h"
#include "session/client_state.h"
#include "session/sign_in_steps.h"
#include "ui/error_line.h"
#include "web/browser_sign_in.h"
#include "web/saved_token.h"
#include "web/session_values.h"

#include "browser_connection.h"
#include "client_session.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The frame step of the browser sign-in against the test website.
class BrowserSignInTest : public ClientSessionTest {
protected:
    void TearDown() override
    {
        signInServer.stop();
        ClientSessionTest::TearDown();
    }
};

}

TEST_F(BrowserSignInTest, FrameStepCompletesTheSignIn)
{
    website.setDefaultAnswers();
    copyToBuffer(webBase, website.base());
    std::string url, startError;
    ASSERT_TRUE(startBrowserSignIn(url, startError)) << startError;
    EXPECT_EQ(url.rfind(website.base() + "/login?client=player&redirect=", 0), 0u) << url;

    errorShown = true;
    BrowserConnection browser(signInServer.port);
    browser.send(authLine("state=" + signInServer.expectedState + "&token=browser-token&username=bee"));
    for (int i = 0; i < 50 && appState != PlayMenu; ++i) {
        pollBrowserSignIn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(appState, PlayMenu);
    EXPECT_FALSE(errorShown);
    EXPECT_STREQ(authToken, "browser-token");
    EXPECT_STREQ(username, "tester");
    EXPECT_EQ(loadSavedToken(tokenFile()), "browser-token");
    ASSERT_FALSE(chatLog.empty());
    EXPECT_EQ(chatLog.back().text, "Signed in as tester.");
}

TEST_F(BrowserSignInTest, FrameStepShowsFailures)
{
    copyToBuffer(webBase, website.base());
    answer("POST", "/api/verify", R"({"success":false})");
    struct Case {
        std::string query;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"&token=refused&username=bee", "The website login could not be verified."},
        {"&username=bee", "The browser did not return a session."},
    };
    for (const Case& c : cases) {
        std::string url, startError;
        ASSERT_TRUE(startBrowserSignIn(url, startError));
        errorShown = false;
        BrowserConnection browser(signInServer.port);
        browser.send(authLine("state=" + signInServer.expectedState + c.query));
        for (int i = 0; i < 50 && !errorShown; ++i) {
            pollBrowserSignIn();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(errorShown);
        EXPECT_STREQ(errorText, c.error);
        EXPECT_EQ(appState, SignIn);
        EXPECT_STREQ(authToken, "");
    }
}
