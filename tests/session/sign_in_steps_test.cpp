/*
 * Tests signing in to the website against a local fake site whose answers each test sets per path.
 * A password sign-in posts to /api/login, trades the login token for a client token at
 * /api/client/token, and checks it at /api/verify. On success it stores and saves the token and
 * posts a system chat line. The startup check verifies either a token given on the command line or
 * the saved one, and moves the app state to PlayMenu or SignIn. Each test first points
 * webState.webBase at the fake site.
 */
#include "platform/process_paths.h"
#include "session/chat.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "web/saved_token.h"
#include "web/web_state.h"

#include "client_session.h"

namespace {

using SignInTest = ClientSessionTest;

}

TEST_F(SignInTest, PasswordSignInExchangesTheToken)
{
    website.setDefaultAnswers();
    copyToBuffer(webState.webBase, website.base());
    std::string error;
    // The quote in the name and the backslash and newline in the password must come out escaped in
    // the JSON body.
    ASSERT_TRUE(passwordSignIn("an\"na", "p\\w\n", error)) << error;

    auto requests = website.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/api/login");
    EXPECT_EQ(requests[0].body, R"({"username":"an\"na","password":"p\\w\n"})");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(requests[1].path, "/api/client/token");
    // The login token is used only to ask for the client token, and the client token is the one
    // that is verified.
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer login-token");
    EXPECT_EQ(requests[2].path, "/api/verify");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer client-token");
    EXPECT_STREQ(webState.authToken, "client-token");
    EXPECT_EQ(loadSavedToken(tokenFile()), "client-token");
    ASSERT_FALSE(sessionState.chatLog.empty());
    EXPECT_TRUE(sessionState.chatLog.back().system);
    EXPECT_EQ(sessionState.chatLog.back().text, "Signed in as tester.");
}

// When the exchange fails the login token is kept. The verify answer has no username, so the typed
// name is used.
TEST_F(SignInTest, PasswordSignInKeepsLoginTokenWithoutExchange)
{
    website.setDefaultAnswers();
    answer("POST", "/api/client/token", R"({"success":false})");
    answer("POST", "/api/verify", R"({"success":true})");
    copyToBuffer(webState.webBase, website.base());
    std::string error;
    ASSERT_TRUE(passwordSignIn("anna", "pw", error)) << error;
    EXPECT_STREQ(webState.authToken, "login-token");
    EXPECT_STREQ(webState.username, "anna"); // the typed name is the fallback
}

TEST_F(SignInTest, PasswordSignInErrors)
{
    struct Case {
        std::string loginAnswer;
        std::string verifyAnswer;
        const char* error;
    };
    // In order: a site error is shown as sent; a failure with no text, or an answer that is not
    // JSON, gets the generic message; an empty answer counts as unreachable; and a token with a
    // failed verify gets the verify message, so the login "error" field is ignored once a token is
    // present.
    const Case cases[] = {
        {R"({"success":false,"error":"Wrong password"})", "", "Wrong password"},
        {R"({"success":false})", "", "Invalid username or password."},
        {"<html>404</html>", "", "Invalid username or password."},
        {"", "", "Could not reach ZORV. Check your connection."},
        {R"({"token":"t","error":"ignored"})", R"({"success":false})", "The website login could not be verified."},
    };
    copyToBuffer(webState.webBase, website.base());
    for (const Case& c : cases) {
        answer("POST", "/api/login", c.loginAnswer);
        answer("POST", "/api/verify", c.verifyAnswer);
        std::string error;
        EXPECT_FALSE(passwordSignIn("anna", "pw", error));
        EXPECT_EQ(error, c.error) << c.loginAnswer;
        // No failure leaves a token behind, and the chat check after the loop shows no failure
        // posts a chat line.
        EXPECT_STREQ(webState.authToken, "");
    }
    EXPECT_TRUE(sessionState.chatLog.empty());
}

// With the first argument true the given token is checked and the saved one is never tried. A
// failed check leaves both the token and the app state as they were and posts one "System" line; a
// passed check moves to PlayMenu and saves the token.
TEST_F(SignInTest, StartupCheckOfAGivenToken)
{
    copyToBuffer(webState.webBase, website.base());
    copyToBuffer(webState.authToken, "given");
    answer("POST", "/api/verify", R"({"success":false})");
    checkTokenAtStartup(true, "saved");
    EXPECT_EQ(sessionState.appState, AppState::SignIn); // stays where the command line left it
    EXPECT_STREQ(webState.authToken, "given");
    ASSERT_EQ(sessionState.chatLog.size(), 1u);
    EXPECT_EQ(sessionState.chatLog.back().sender, "System");
    EXPECT_EQ(sessionState.chatLog.back().text, "The website login could not be verified.");
    EXPECT_EQ(website.requests().at(0).header("Authorization"), "Bearer given"); // the saved one is not tried

    answer("POST", "/api/verify", R"({"success":true})");
    checkTokenAtStartup(true, "");
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
    EXPECT_EQ(loadSavedToken(tokenFile()), "given"); // remembered
}

TEST_F(SignInTest, StartupCheckOfTheSavedToken)
{
    copyToBuffer(webState.webBase, website.base());
    // The saved file ends in "\r\n", but the stored token comes out as "saved", so loading strips
    // the line end.
    writeWholeFile(tokenFile(), "saved\r\n");
    answer("POST", "/api/verify", R"({"success":true,"username":"sam"})");
    checkTokenAtStartup(false, loadSavedToken(tokenFile()));
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
    EXPECT_STREQ(webState.authToken, "saved");
    EXPECT_STREQ(webState.username, "sam");
    EXPECT_EQ(readWholeFile(tokenFile()), "saved\r\n"); // not rewritten

    // An empty verify answer clears the token, sends the app to SignIn and posts one system line.
    answer("POST", "/api/verify", "");
    checkTokenAtStartup(false, "saved");
    EXPECT_EQ(sessionState.appState, AppState::SignIn);
    EXPECT_STREQ(webState.authToken, "");
    ASSERT_EQ(sessionState.chatLog.size(), 1u);
    EXPECT_TRUE(sessionState.chatLog.back().system);

    // Neither token: nothing is asked.
    website.clearRequests();
    // No given token and an empty saved one: no request is made at all.
    checkTokenAtStartup(false, "");
    EXPECT_TRUE(website.requests().empty());
}
