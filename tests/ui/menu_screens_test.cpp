#include "session/client_state.h"
#include "support/headless_interface.h"
#include "ui/error_line.h"
#include "ui/localisation.h"
#include "ui/menu_screens.h"
#include "ui/screens.h"
#include "web/session_values.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class MenuScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        englishUi = true;
    }
    void TearDown() override
    {
        reset();
        englishUi = false;
    }
    static void reset()
    {
        appState = SignIn;
        errorShown = false;
        copyToBuffer(authToken, "");
        copyToBuffer(username, "Guest");
        loginUsername[0] = '\0';
        loginPassword[0] = '\0';
    }
    static bool found(ImVec2 point) { return point.x >= 0.0f; }

    static void signIn() { drawSignInScreen(1.0f); }
    static void password() { drawPasswordLogin(1.0f); }
    static void playMenu() { drawPlayMenu(1.0f); }

    HeadlessInterface ui {{1280.0f, 720.0f}};
};

}

TEST_F(MenuScreensTest, ContinueShowsOnlyWithATokenAndLeadsToThePlayMenu)
{
    EXPECT_FALSE(found(ui.locate("PlayerAuth", "Continue", signIn)));
    EXPECT_TRUE(found(ui.locate("PlayerAuth", "Sign in with browser##login", signIn)));

    copyToBuffer(authToken, "token");
    copyToBuffer(username, "Ann");
    ImVec2 button = ui.locate("PlayerAuth", "Continue", signIn);
    ASSERT_TRUE(found(button));
    ui.click(button, signIn);
    EXPECT_EQ(appState, PlayMenu);
}

TEST_F(MenuScreensTest, BrowserSignInThatCannotStartShowsItsError)
{
    ImVec2 button = ui.locate("PlayerAuth", "Sign in with browser##login", signIn);
    ASSERT_TRUE(found(button));
    ui.click(button, signIn);
    EXPECT_TRUE(errorShown);
    EXPECT_STREQ(errorText, "Could not reach ZORV. Check your connection.");
    EXPECT_EQ(appState, SignIn);
}

TEST_F(MenuScreensTest, LogInOpensThePasswordScreenKeepingTheUserName)
{
    std::strcpy(loginUsername, "ann");
    std::strcpy(loginPassword, "secret");
    showErrorLine("old");
    ui.click(ui.locate("PlayerAuth", "Log in", signIn), signIn);
    EXPECT_EQ(appState, PasswordLogin);
    EXPECT_STREQ(loginUsername, "ann");
    EXPECT_STREQ(loginPassword, "");
    EXPECT_FALSE(errorShown);
}

TEST_F(MenuScreensTest, EmptyFieldsNeverReachTheWebsite)
{
    appState = PasswordLogin;
    std::strcpy(loginUsername, "ann");
    ui.click(ui.locate("PlayerLogin", "Log in##submit", password), password);
    EXPECT_STREQ(errorText, "Enter your username and password.");
    EXPECT_EQ(appState, PasswordLogin);

    // With both fields the request goes out (and fails here, with no
    // website); the password stays for another try.
    std::strcpy(loginPassword, "secret");
    submitPasswordLogin();
    EXPECT_STREQ(errorText, "Could not reach ZORV. Check your connection.");
    EXPECT_STREQ(loginPassword, "secret");
}

TEST_F(MenuScreensTest, EnterSubmitsFromThePasswordFieldOnly)
{
    appState = PasswordLogin;
    auto pressEnter = [&] {
        ui.setKey(GLFW_KEY_ENTER, true);
        ui.frame(password);
        ui.setKey(GLFW_KEY_ENTER, false);
        ui.frame(password);
    };
    ImVec2 userField = ui.locate("PlayerLogin", "##username", password);
    ASSERT_TRUE(found(userField));
    ui.click(userField, password);
    pressEnter();
    EXPECT_FALSE(errorShown);

    ui.click(ui.locate("PlayerLogin", "##password", password), password);
    pressEnter();
    EXPECT_STREQ(errorText, "Enter your username and password.");
}

TEST_F(MenuScreensTest, BackClearsThePasswordAndSwitchAccountKeepsTheToken)
{
    appState = PasswordLogin;
    std::strcpy(loginPassword, "secret");
    showErrorLine("old");
    ui.click(ui.locate("PlayerLogin", "Back", password), password);
    EXPECT_EQ(appState, SignIn);
    EXPECT_STREQ(loginPassword, "");
    EXPECT_FALSE(errorShown);

    appState = PlayMenu;
    copyToBuffer(authToken, "token");
    showErrorLine("old");
    ui.click(ui.locate("PlayMenu", "Switch account", playMenu), playMenu);
    EXPECT_EQ(appState, SignIn);
    EXPECT_FALSE(errorShown);
    EXPECT_TRUE(found(ui.locate("PlayerAuth", "Continue", signIn)));
}
