/*
 * Drives the sign-in, password-login and play-menu screens headlessly: each test sets the shared
 * session and web state, then locates and clicks buttons by window and label, redrawing the screen
 * each frame. Requests go to a sandboxed test website whose log of requests the tests inspect. A
 * password submission happens in two steps: the click or submitPasswordLogin only queues it, and
 * runSubmittedPasswordSignIn sends it and applies the answer. While a submission or a token check
 * is pending, the screens show "Signing in..." and ignore their buttons.
 */
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "session/chat.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "support/headless_interface.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"
#include "ui/menu_screens.h"
#include "ui/screens.h"
#include "web/browser_sign_in.h"
#include "web/web_state.h"
#include "client_session.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The menu screens against the test website, in a sandboxed session.
class MenuScreensTest : public ClientSessionTest {
protected:
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        // Every request the screens make goes to the sandboxed website, whose requests() lets a
        // test prove that nothing was sent.
        copyToBuffer(webState.webBase, website.base());
    }
    void TearDown() override
    {
        ClientSessionTest::TearDown();
        // The language flag is shared state, so it is set back to false after the base tear-down,
        // whatever this test did.
        localisationState.englishUi = false;
    }
    // A button that was not drawn comes back with a negative x, so checking x alone tells whether
    // locate found it.
    static bool found(ImVec2 point) { return point.x >= 0.0f; }

    // Each screen is drawn at scale 1 in the no-argument form that locate and click take to redraw
    // between their frames.
    static void signIn() { drawSignInScreen(1.0f); }
    static void password() { drawPasswordLogin(1.0f); }
    static void playMenu() { drawPlayMenu(1.0f); }

    HeadlessInterface ui {{1280.0f, 720.0f}};
};

}

TEST_F(MenuScreensTest, ContinueShowsOnlyWithATokenAndLeadsToThePlayMenu)
{
    // With no token saved, Continue is left out and the browser button is the way in.
    EXPECT_FALSE(found(ui.locate("PlayerAuth", "Continue", signIn)));
    EXPECT_TRUE(found(ui.locate("PlayerAuth", "Sign in with browser##login", signIn)));

    // A saved token and name are enough for Continue to appear; no request checks them here.
    copyToBuffer(webState.authToken, "token");
    copyToBuffer(webState.username, "Ann");
    ImVec2 button = ui.locate("PlayerAuth", "Continue", signIn);
    ASSERT_TRUE(found(button));
    ui.click(button, signIn);
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
}

TEST_F(MenuScreensTest, LogInOpensThePasswordScreenKeepingTheUserName)
{
    std::strcpy(sessionState.loginUsername, "ann");
    std::strcpy(sessionState.loginPassword, "secret");
    showErrorLine("old");
    ui.click(ui.locate("PlayerAuth", "Log in", signIn), signIn);
    EXPECT_EQ(sessionState.appState, AppState::PasswordLogin);
    EXPECT_STREQ(sessionState.loginUsername, "ann");
    // Leaving the first screen keeps the typed name but never carries a password over, and it
    // clears the old error line.
    EXPECT_STREQ(sessionState.loginPassword, "");
    EXPECT_FALSE(sessionState.errorShown);
}

TEST_F(MenuScreensTest, EmptyFieldsNeverReachTheWebsite)
{
    sessionState.appState = AppState::PasswordLogin;
    std::strcpy(sessionState.loginUsername, "ann");
    ui.click(ui.locate("PlayerLogin", "Log in##submit", password), password);
    EXPECT_STREQ(sessionState.errorText, "Enter your username and password.");
    EXPECT_EQ(sessionState.appState, AppState::PasswordLogin);

    // The missing password is caught on the client, so the website's log of requests stays empty.
    EXPECT_TRUE(website.requests().empty());
}

TEST_F(MenuScreensTest, RefusedPasswordShowsTheWebsitesErrorAndKeepsThePassword)
{
    sessionState.appState = AppState::PasswordLogin;
    answer("POST", "/api/login", R"({"success":false,"error":"Wrong password."})");
    std::strcpy(sessionState.loginUsername, "ann");
    std::strcpy(sessionState.loginPassword, "secret");
    ui.click(ui.locate("PlayerLogin", "Log in##submit", password), password);
    // The click only queued the sign-in; this call sends it and applies the website's refusal.
    runSubmittedPasswordSignIn(nullptr);
    EXPECT_FALSE(sessionState.passwordSignInBusy);
    EXPECT_STREQ(sessionState.errorText, "Wrong password.");
    // A refused attempt keeps the password so the player can correct and resubmit it without
    // retyping everything.
    EXPECT_STREQ(sessionState.loginPassword, "secret");
    EXPECT_EQ(sessionState.appState, AppState::PasswordLogin);
}

TEST_F(MenuScreensTest, AcceptedPasswordSignsInAndOpensThePlayMenu)
{
    sessionState.appState = AppState::PasswordLogin;
    website.setDefaultAnswers();
    std::strcpy(sessionState.loginUsername, "ann");
    std::strcpy(sessionState.loginPassword, "secret");
    showErrorLine("old");
    submitPasswordLogin();
    EXPECT_TRUE(website.requests().empty()); // the frame loop sends it, between frames
    runSubmittedPasswordSignIn(nullptr);
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
    EXPECT_STREQ(sessionState.loginPassword, "");
    EXPECT_FALSE(sessionState.errorShown);
    EXPECT_STREQ(webState.authToken, "client-token");
    ASSERT_FALSE(sessionState.chatLog.empty());
    // rfind with a start of 0 matching at 0 checks that the last chat line begins with the sign-in
    // notice.
    EXPECT_EQ(sessionState.chatLog.back().text.rfind("Signed in as ", 0), 0u);
}

TEST_F(MenuScreensTest, ASubmittedSignInShowsBusyAndTakesNoInputUntilItHasRun)
{
    sessionState.appState = AppState::PasswordLogin;
    website.setDefaultAnswers();
    std::strcpy(sessionState.loginUsername, "ann");
    std::strcpy(sessionState.loginPassword, "secret");
    ImVec2 back = ui.locate("PlayerLogin", "Back", password);
    ASSERT_TRUE(found(back));
    submitPasswordLogin();
    // One frame after the submission, the screen draws its busy text in place of the normal look.
    ui.frame(password);
    bool busyShown = false;
    for (const PlacedText& placed : placedTexts())
        busyShown = busyShown || placed.text == "Signing in...";
    EXPECT_TRUE(busyShown);
    // Back, then Enter, are tried while the sign-in is queued; neither may leave the screen or
    // send a second attempt.
    ui.click(back, password);
    ui.setKey(ImGuiKey_Enter, true);
    ui.frame(password);
    ui.setKey(ImGuiKey_Enter, false);
    EXPECT_EQ(sessionState.appState, AppState::PasswordLogin);
    EXPECT_STREQ(sessionState.loginPassword, "secret");

    runSubmittedPasswordSignIn(nullptr);
    EXPECT_EQ(sessionState.appState, AppState::PlayMenu);
    // The four requests are one login's worth, so the clicks made while busy added nothing.
    EXPECT_EQ(website.requests().size(), 4u); // login, token, verify, avatar: once each
}

// While start-up or the browser's token is checked, the screen on show says
// so, and none of its buttons acts: the check decides where it goes.
TEST_F(MenuScreensTest, WhileATokenIsCheckedNoScreenTakesInput)
{
    // A saved token makes Continue appear, so every sign-in button can be located.
    copyToBuffer(webState.authToken, "token");
    struct Case {
        AppState screen;
        const char* window;
        void (*draw)();
        std::vector<const char*> buttons;
    };
    const Case cases[] = {
        {AppState::SignIn, "PlayerAuth", signIn, {"Continue", "Sign in with browser##login", "Log in", "Sign up"}},
        {AppState::PlayMenu, "PlayMenu", playMenu, {"Open game list", "Switch account"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        sessionState.appState = c.screen;
        // Buttons are located with the check off, so the places are those a player would click
        // once it ends.
        sessionState.startUpTokenCheckBusy = false;
        std::vector<ImVec2> places;
        for (const char* button : c.buttons) {
            places.push_back(ui.locate(c.window, button, c.draw));
            ASSERT_TRUE(found(places.back())) << button;
        }

        sessionState.startUpTokenCheckBusy = true;
        ui.frame(c.draw);
        bool busyShown = false;
        for (const PlacedText& placed : placedTexts())
            busyShown = busyShown || placed.text == "Signing in...";
        EXPECT_TRUE(busyShown);
        // Stdout is captured because a failed browser launch reports "Browser not opened" there,
        // showing the browser button acted.
        testing::internal::CaptureStdout();
        for (ImVec2 place : places)
            ui.click(place, c.draw);
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sessionState.appState, c.screen);
        EXPECT_EQ(output.find("Browser not opened"), std::string::npos) << output;
        // No listener was started either, so the browser button did nothing while the check ran.
        EXPECT_EQ(webState.signInServer.listenSocket, kInvalidSocket);
    }
}

TEST_F(MenuScreensTest, EnterSubmitsFromThePasswordFieldOnly)
{
    sessionState.appState = AppState::PasswordLogin;
    auto pressEnter = [&] {
        ui.setKey(ImGuiKey_Enter, true);
        ui.frame(password);
        ui.setKey(ImGuiKey_Enter, false);
        ui.frame(password);
    };
    // A click on the name field focuses it; Enter there must not submit.
    ImVec2 userField = ui.locate("PlayerLogin", "##username", password);
    ASSERT_TRUE(found(userField));
    ui.click(userField, password);
    pressEnter();
    EXPECT_FALSE(sessionState.errorShown);

    ui.click(ui.locate("PlayerLogin", "##password", password), password);
    pressEnter();
    // From the password field, Enter submits with an empty password and meets the client's own
    // check.
    EXPECT_STREQ(sessionState.errorText, "Enter your username and password.");
}

TEST_F(MenuScreensTest, BackClearsThePasswordAndSwitchAccountKeepsTheToken)
{
    sessionState.appState = AppState::PasswordLogin;
    std::strcpy(sessionState.loginPassword, "secret");
    showErrorLine("old");
    ui.click(ui.locate("PlayerLogin", "Back", password), password);
    EXPECT_EQ(sessionState.appState, AppState::SignIn);
    EXPECT_STREQ(sessionState.loginPassword, "");
    EXPECT_FALSE(sessionState.errorShown);

    sessionState.appState = AppState::PlayMenu;
    copyToBuffer(webState.authToken, "token");
    showErrorLine("old");
    ui.click(ui.locate("PlayMenu", "Switch account", playMenu), playMenu);
    EXPECT_EQ(sessionState.appState, AppState::SignIn);
    EXPECT_FALSE(sessionState.errorShown);
    // Continue shows again on the sign-in screen, proving Switch account kept the token.
    EXPECT_TRUE(found(ui.locate("PlayerAuth", "Continue", signIn)));
}

TEST_F(MenuScreensTest, OpenGameListSendsThePlayerToTheWebsitesGames)
{
    sessionState.appState = AppState::PlayMenu;
    showErrorLine("old");
    ImVec2 button = ui.locate("PlayMenu", "Open game list", playMenu);
    ASSERT_TRUE(found(button));
    testing::internal::CaptureStdout();
    ui.click(button, playMenu);
    std::string output = testing::internal::GetCapturedStdout();
    // The address opened for the game list is printed, so finding the website's base plus "/games"
    // in the output shows where the player was sent.
    EXPECT_NE(output.find(website.base() + "/games"), std::string::npos) << output;
    EXPECT_FALSE(sessionState.errorShown);
}
