/*
 * Drives the browser sign-in through its per-frame step against a test website. startBrowserSignIn
 * opens a local listener and returns the website's login URL. A BrowserConnection then sends the
 * browser's redirect line carrying the listener's expected state, and repeated pollBrowserSignIn
 * calls carry it to a result. The tests cover the successful path, the two failure messages, and a
 * sign-in that finishes while a game connection stays up.
 */
#include "session/chat.h"
#include "session/game_connection.h"
#include "session/receive_messages.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "web/browser_sign_in.h"
#include "web/saved_token.h"
#include "web/web_state.h"

#include "browser_connection.h"
#include "client_session.h"
#include "messages.h"
#include "test_game_server.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The frame step of the browser sign-in against the test website.
class BrowserSignInTest : public ClientSessionTest {
protected:
    // Stops the listener that startBrowserSignIn opened before the base fixture tears down, so no
    // test leaves it listening after it ends.
    void TearDown() override
    {
        webState.signInServer.stop();
        ClientSessionTest::TearDown();
    }
};

}

TEST_F(BrowserSignInTest, FrameStepCompletesTheSignIn)
{
    website.setDefaultAnswers();
    copyToBuffer(webState.webBase, website.base());
    std::string url, startError;
    ASSERT_TRUE(startBrowserSignIn(url, startError)) << startError;
    // rfind with a start position of 0 only matches at the front, so this checks that the URL
    // begins with the website base followed by "/login?client=player&redirect=".
    EXPECT_EQ(url.rfind(website.base() + "/login?client=player&redirect=", 0), 0u) << url;

    // Set beforehand so the successful path is seen to clear an error already on screen.
    sessionState.errorShown = true;
    BrowserConnection browser(webState.signInServer.port);
    // The state must be the one the listener expects. The username "bee" sent here is not what
    // gets stored ("tester" is expected below), so the kept name comes from the website's answer,
    // not from the browser's query.
    browser.send(authLine("state=" + webState.signInServer.expectedState + "&token=browser-token&username=bee"));
    // The website is asked between frames: the frame that takes the token
    // leaves the sign-in under way, and a later one finishes it.
    bool sawUnderWay = false;
    // Up to 2500 turns of 2 ms, about five seconds, stopping as soon as the play menu shows.
    for (int i = 0; i < 2500 && sessionState.appState != AppState::PlayMenu; ++i) {
        pollBrowserSignIn();
        sawUnderWay = sawUnderWay || signInUnderWay();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(sawUnderWay);
    EXPECT_FALSE(signInUnderWay());
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
    EXPECT_FALSE(sessionState.errorShown);
    EXPECT_STREQ(webState.authToken, "browser-token");
    EXPECT_STREQ(webState.username, "tester");
    // The token is also written to the token file, not only held in webState.
    EXPECT_EQ(loadSavedToken(tokenFile()), "browser-token");
    ASSERT_FALSE(sessionState.chatLog.empty());
    EXPECT_EQ(sessionState.chatLog.back().text, "Signed in as tester.");
}

TEST_F(BrowserSignInTest, FrameStepShowsFailures)
{
    copyToBuffer(webState.webBase, website.base());
    // Every verification is refused. The first case has a token that meets this refusal, and the
    // second sends no token at all and gets its own message.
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
        // Cleared for each case so the loop below waits for this case's error, not the one left by
        // the case before.
        sessionState.errorShown = false;
        BrowserConnection browser(webState.signInServer.port);
        browser.send(authLine("state=" + webState.signInServer.expectedState + c.query));
        for (int i = 0; i < 2500 && !sessionState.errorShown; ++i) {
            pollBrowserSignIn();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(sessionState.errorShown);
        EXPECT_STREQ(sessionState.errorText, c.error);
        EXPECT_EQ(sessionState.appState, AppState::SignIn);
        // Neither failure leaves a token behind.
        EXPECT_STREQ(webState.authToken, "");
    }
}

// The listener started at start-up can finish while a game runs: the game
// stays on screen and its connection is still read.
TEST_F(BrowserSignInTest, FinishedDuringAGameKeepsTheGame)
{
    website.setDefaultAnswers();
    copyToBuffer(webState.webBase, website.base());
    testserver::TestGameServer server;
    ASSERT_TRUE(server.start());
    copyToBuffer(webState.serverHost, "127.0.0.1");
    webState.serverPort = server.port();
    std::string url, error;
    ASSERT_TRUE(startBrowserSignIn(url, error)) << error;
    // The game connection is made after the listener has started, so the sign-in finishes with the
    // app already InGame.
    ASSERT_TRUE(connectToGameServer(error)) << error;
    ASSERT_EQ(sessionState.appState, AppState::InGame);

    BrowserConnection browser(webState.signInServer.port);
    browser.send(authLine("state=" + webState.signInServer.expectedState + "&token=browser-token&username=bee"));
    // Waits on the token rather than on the app state, because the app state must not change here.
    for (int i = 0; i < 2500 && webState.authToken[0] == '\0'; ++i) {
        pollBrowserSignIn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_STREQ(webState.authToken, "browser-token");
    EXPECT_STREQ(webState.username, "tester");
    EXPECT_EQ(sessionState.appState, AppState::InGame);
    EXPECT_TRUE(gameConnectionUp());

    // A chat from player 2, sent after the sign-in, must still reach the log through
    // receiveGameMessages, which shows that the game socket is still being read.
    ASSERT_TRUE(server.waitForClient(std::chrono::seconds(2)));
    ASSERT_TRUE(server.send(testserver::chat(2, "Bot", "still here")));
    for (int i = 0; i < 500 && sessionState.chatLog.back().text != "still here"; ++i) {
        receiveGameMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(sessionState.chatLog.back().text, "still here");
    closeGameConnection();
    server.stop();
}
