#include "session/sign_in_steps.h"
#include "ui/menu_screens.h"

#include "localisation/localisation.h"
#include "platform/text_fields.h"
#include "session/session_state.h"
#include "ui/interface_state.h"
#include "ui/fitting_scale.h"
#include "ui/layers.h"
#include "ui/screens.h"
#include "ui/text_drawing.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "web/browser_open.h"
#include "web/browser_sign_in.h"
#include "web/web_state.h"

#include <imgui.h>
#include <string>

namespace {

constexpr float kDialogWidth = 420.0f;
// Each dialog's height at its tallest (signed in, an error line shown), in
// units, with a little to spare for a longer error.
constexpr float kSignInHeight = 400.0f;
constexpr float kPasswordHeight = 370.0f;
constexpr float kPlayMenuHeight = 280.0f;

// The room a dialog of `height` needs on the display: a window shorter than
// that draws it smaller rather than cut its last buttons off.
ImVec2 dialogRoom(float height)
{
    return {kDialogWidth + 2 * kCardMargin, height + 2 * kCardMargin};
}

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

ImVec2 fullWidth(float height)
{
    return {-1.0f, height};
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
    FittingScale scale(dialogRoom(kSignInHeight), uiScale);
    const float u = scale.value;
    drawBackdrop();
    if (beginCenteredDialog("PlayerAuth", kDialogWidth, u)) {
        // While the website checks a token (start-up's, the browser's) the
        // screen shows it and takes no input: the check decides where it goes.
        bool busy = signInUnderWay();
        drawDialogHeader("ZORV", "Sign in to continue with your account.");
        ImGui::BeginDisabled(busy);
        if (webState.authToken[0] != '\0') {
            std::string line = signedInLine();
            ImGui::TextDisabled("%s", line.c_str());
            if (colorButton("Continue", fullWidth(46.0f * u), palette::accent) && !busy)
                continueSignedIn();
        }
        bool waiting = webState.signInServer.listenSocket != kInvalidSocket;
        const char* browserLabel = busy      ? "Signing in...##login"
                                   : waiting ? "Waiting for browser...##login"
                                             : "Sign in with browser##login";
        if (colorButton(browserLabel, fullWidth(46.0f * u), palette::accent) && !busy)
            startBrowserSignInFromMenu();
        if (colorButton("Log in", fullWidth(42.0f * u), palette::ghost) && !busy)
            openPasswordLogin();
        if (colorButton("Sign up", fullWidth(42.0f * u), palette::ghost) && !busy)
            openUrlInBrowser(getWebBase() + "/signup");
        ImGui::EndDisabled();
        drawErrorLine();
    }
    ImGui::End();
}

void drawPasswordLogin(float uiScale)
{
    FittingScale scale(dialogRoom(kPasswordHeight), uiScale);
    const float u = scale.value;
    drawBackdrop();
    if (beginCenteredDialog("PlayerLogin", kDialogWidth, u)) {
        bool busy = signInUnderWay();
        drawDialogHeader("Log in", "Use your ZORV username and password.");
        ImGui::BeginDisabled(busy);
        std::string userHint = translate("Username");
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputTextWithHint("##username", userHint.c_str(), sessionState.loginUsername,
                                 sizeof(sessionState.loginUsername));
        ImGui::Spacing();
        std::string passwordHint = translate("Password");
        ImGui::SetNextItemWidth(-1.0f);
        bool enterPressed =
            ImGui::InputTextWithHint("##password", passwordHint.c_str(), sessionState.loginPassword,
                                     sizeof(sessionState.loginPassword),
                                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::Spacing();
        const char* submitLabel = busy ? "Signing in...##submit" : "Log in##submit";
        bool submit = colorButton(submitLabel, fullWidth(46.0f * u), palette::accent);
        bool back = colorButton("Back", fullWidth(42.0f * u), palette::ghost);
        ImGui::EndDisabled();
        // While busy, the sign-in under way decides where the screen goes.
        if (!busy && back)
            leavePasswordLogin();
        else if (!busy && (submit || enterPressed))
            submitPasswordLogin();
        drawErrorLine();
    }
    ImGui::End();
}

void drawPlayMenu(float uiScale)
{
    FittingScale scale(dialogRoom(kPlayMenuHeight), uiScale);
    const float u = scale.value;
    drawBackdrop();
    if (beginCenteredDialog("PlayMenu", kDialogWidth, u)) {
        // A token given on the command line is checked on this screen. Until
        // the website has answered, the session's name is not the player's:
        // the greeting names no one.
        bool busy = signInUnderWay();
        drawDialogHeader(busy ? "ZORV" : translate("Hi, ") + sessionUserName(),
                         "Pick a game on the website and press Play to launch it here.");
        ImGui::BeginDisabled(busy);
        const char* gamesLabel = busy ? "Signing in...##games" : "Open game list";
        if (colorButton(gamesLabel, fullWidth(46.0f * u), palette::accent) && !busy)
            openGameList();
        if (colorButton("Switch account", fullWidth(42.0f * u), palette::ghost) && !busy)
            switchAccount();
        ImGui::EndDisabled();
        drawErrorLine();
    }
    ImGui::End();
}
