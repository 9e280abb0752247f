#include "session/sign_in_steps.h"
#include "ui/menu_screens.h"

#include "localisation/localisation.h"
#include "platform/text_fields.h"
#include "session/session_state.h"
#include "ui/dialog_rows.h"
#include "ui/screens.h"
#include "web/browser_open.h"
#include "web/browser_sign_in.h"
#include "web/web_state.h"

#include <imgui.h>
#include <string>

namespace {

std::string sessionUserName()
{
    return stringFromField(webState.username, sizeof(webState.username));
}

std::string signedInLine()
{
    std::string line = translate("Signed in as %s");
    size_t slot = line.find("%s");
    if (slot != std::string::npos)
        line.replace(slot, 2, sessionUserName());
    return line;
}

}

void continueSignedIn()
{
    // The token is not checked again here: it was at start-up.
    sessionState.appState = AppState::PlayMenu;
}

void startBrowserSignInFromMenu()
{
    std::string url, error;
    if (startBrowserSignIn(url, error)) {
        openUrlInBrowser(url);
        sessionState.errorShown = false;
    } else {
        showErrorLine(error);
    }
}

void openPasswordLogin()
{
    sessionState.loginPassword[0] = '\0';
    sessionState.appState = AppState::PasswordLogin;
    sessionState.errorShown = false;
}

void submitPasswordLogin()
{
    std::string user = stringFromField(sessionState.loginUsername, sizeof(sessionState.loginUsername));
    std::string password = stringFromField(sessionState.loginPassword, sizeof(sessionState.loginPassword));
    if (user.empty() || password.empty()) {
        showErrorLine("Enter your username and password.");
        return;
    }
    // The website may take its time: the frame loop runs the sign-in
    // between frames and keeps drawing this screen, busy, meanwhile.
    sessionState.passwordSignInBusy = true;
}

void leavePasswordLogin()
{
    sessionState.loginPassword[0] = '\0';
    sessionState.appState = AppState::SignIn;
    sessionState.errorShown = false;
}

void openGameList()
{
    openUrlInBrowser(getWebBase() + "/games");
    sessionState.errorShown = false;
}

void switchAccount()
{
    // The token stays, so the sign-in screen offers "Continue".
    sessionState.appState = AppState::SignIn;
    sessionState.errorShown = false;
}

void drawSignInScreen(float uiScale)
{
    drawMenuDialog("PlayerAuth", uiScale, [](DialogRows& rows) {
        // While the website checks a token (start-up's, the browser's) the
        // screen shows it and takes no input: the check decides where it goes.
        bool busy = signInUnderWay();
        rows.header("ZORV", "Sign in to continue with your account.");
        rows.beginDisabled(busy);
        if (webState.authToken[0] != '\0') {
            rows.line(signedInLine());
            if (rows.button("Continue", true) && !busy)
                continueSignedIn();
        }
        bool waiting = webState.signInServer.listenSocket != kInvalidSocket;
        const char* browserLabel = busy      ? "Signing in...##login"
                                   : waiting ? "Waiting for browser...##login"
                                             : "Sign in with browser##login";
        if (rows.button(browserLabel, true) && !busy)
            startBrowserSignInFromMenu();
        if (rows.button("Log in", false) && !busy)
            openPasswordLogin();
        if (rows.button("Sign up", false) && !busy)
            openUrlInBrowser(getWebBase() + "/signup");
        rows.endDisabled();
        rows.errorLine();
    });
}

void drawPasswordLogin(float uiScale)
{
    drawMenuDialog("PlayerLogin", uiScale, [](DialogRows& rows) {
        bool busy = signInUnderWay();
        rows.header("Log in", "Use your ZORV username and password.");
        rows.beginDisabled(busy);
        rows.field("##username", translate("Username"), sessionState.loginUsername, sizeof(sessionState.loginUsername));
        bool enterPressed = rows.field("##password", translate("Password"), sessionState.loginPassword,
                                       sizeof(sessionState.loginPassword),
                                       ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
        const char* submitLabel = busy ? "Signing in...##submit" : "Log in##submit";
        bool submit = rows.button(submitLabel, true);
        bool back = rows.button("Back", false);
        rows.endDisabled();
        // While busy, the sign-in under way decides where the screen goes.
        if (!busy && back)
            leavePasswordLogin();
        else if (!busy && (submit || enterPressed))
            submitPasswordLogin();
        rows.errorLine();
    });
}

void drawPlayMenu(float uiScale)
{
    drawMenuDialog("PlayMenu", uiScale, [](DialogRows& rows) {
        // A token given on the command line is checked on this screen. Until
        // the website has answered, the session's name is not the player's:
        // the greeting names no one.
        bool busy = signInUnderWay();
        rows.header(busy ? "ZORV" : translate("Hi, ") + sessionUserName(),
                    "Pick a game on the website and press Play to launch it here.");
        rows.beginDisabled(busy);
        const char* gamesLabel = busy ? "Signing in...##games" : "Open game list";
        if (rows.button(gamesLabel, true) && !busy)
            openGameList();
        if (rows.button("Switch account", false) && !busy)
            switchAccount();
        rows.endDisabled();
        rows.errorLine();
    });
}
