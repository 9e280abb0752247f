/*
 * Runs the application's sign-in paths and sets the screen, the error line and the chat greeting
 * from their results. A password submit runs synchronously between frames, with a wait hook that
 * redraws. The start-up token check runs synchronously under a busy flag. A browser token is
 * checked on an async task whose future pollBrowserSignIn inspects each frame without waiting, and
 * signInUnderWay reports any of the three as busy.
 */
#include "session/sign_in_steps.h"

#include "localisation/localisation.h"
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/session_state.h"
#include "web/browser_sign_in.h"
#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/sign_in.h"
#include "web/web_state.h"

#include <chrono>
#include <future>

void showErrorLine(const std::string& text)
{
    sessionState.errorShown = true;
    writeTextField(sessionState.errorText, sizeof(sessionState.errorText), text);
}

namespace {

void checkStartUpToken(bool tokenGiven, const std::string& savedToken)
{
    std::string error;
    // With no given token and an empty saved token, neither branch runs: there is no check and no
    // message.
    if (tokenGiven) {
        // The given token is read back from webState.authToken rather than passed in.
        std::string token = stringFromField(webState.authToken, sizeof(webState.authToken));
        if (completeSignIn(token, "Player", getWebBase(), true, error))
            sessionState.appState = AppState::PlayMenu;
        else
            addChatMessage("System", error, true);
    } else if (!savedToken.empty()) {
        if (completeSignIn(savedToken, "Player", getWebBase(), false, error)) {
            sessionState.appState = AppState::PlayMenu;
        } else {
            // The refused saved token is cleared from webState and the sign-in screen is shown.
            copyToBuffer(webState.authToken, "");
            sessionState.appState = AppState::SignIn;
            addChatMessage("System", error, true);
        }
    }
}

// The end of a browser sign-in, once the website has answered.
void finishBrowserSignIn(const std::string& token, const std::string& name, const TokenAnswers& answers)
{
    std::string error;
    if (!acceptTokenAnswers(token, name, true, answers, error)) {
        showErrorLine(error);
        return;
    }
    // Success hides any error left from an earlier attempt.
    sessionState.errorShown = false;
    // The listener started at start-up may finish during a game: the game
    // goes on, and the signed-in name applies from here on.
    if (sessionState.appState != AppState::InGame)
        sessionState.appState = AppState::PlayMenu;
    addChatMessage("System", translate("Signed in as ") + webState.username + ".", true);
}

}

bool passwordSignIn(const std::string& user, const std::string& password, std::string& error)
{
    std::string base = getWebBase();
    std::string answer = requestPasswordLogin(user, password, base);
    std::string token = jsonStringField(answer, "token");
    error = jsonStringField(answer, "error");

    if (!token.empty()) {
        // The login token is traded once for a client token; when the exchange answer has no
        // token, the login token is kept.
        std::string exchanged = jsonStringField(httpPostJson(base + "/api/client/token", "{}", token), "token");
        if (!exchanged.empty())
            token = exchanged;
    }
    if (!token.empty() && completeSignIn(token, user, base, true, error)) {
        addChatMessage("System", translate("Signed in as ") + webState.username + ".", true);
        return true;
    }
    // An empty answer is taken as no reply at all, and a reply without an error field as refused
    // credentials.
    if (error.empty())
        error = answer.empty() ? "Could not reach ZORV. Check your connection." : "Invalid username or password.";
    return false;
}

void runSubmittedPasswordSignIn(void (*drawWaitingFrame)())
{
    if (!sessionState.passwordSignInBusy)
        return;
    std::string user = stringFromField(sessionState.loginUsername, sizeof(sessionState.loginUsername));
    std::string password = stringFromField(sessionState.loginPassword, sizeof(sessionState.loginPassword));
    std::string error;
    // The hook is set only around this one sign-in and removed before anything else runs.
    setRequestWaitHook(drawWaitingFrame);
    bool signedIn = passwordSignIn(user, password, error);
    setRequestWaitHook(nullptr);
    // Cleared on both outcomes, so the password screen takes input again.
    sessionState.passwordSignInBusy = false;
    if (!signedIn) {
        showErrorLine(error);
        return;
    }
    // The password is wiped from its field only on success; after a failure it stays for another
    // try.
    sessionState.loginPassword[0] = '\0';
    sessionState.errorShown = false;
    sessionState.appState = AppState::PlayMenu;
}

void checkTokenAtStartup(bool tokenGiven, const std::string& savedToken)
{
    // Set only while the synchronous check runs, so frames drawn meanwhile show the screen busy.
    sessionState.startUpTokenCheckBusy = true;
    checkStartUpToken(tokenGiven, savedToken);
    sessionState.startUpTokenCheckBusy = false;
}

bool signInUnderWay()
{
    return sessionState.passwordSignInBusy || sessionState.startUpTokenCheckBusy
        || sessionState.browserTokenCheck.answers.valid();
}

void pollBrowserSignIn()
{
    BrowserTokenCheck& check = sessionState.browserTokenCheck;
    // One token at a time: the listener has stopped until it is finished.
    if (check.answers.valid()) {
        // A zero-second wait only asks whether the answer is in and never blocks the frame. get()
        // then leaves the future invalid, which lets a later poll take a new token.
        if (check.answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            finishBrowserSignIn(check.token, check.name, check.answers.get());
        return;
    }
    if (webState.signInServer.listenSocket == kInvalidSocket)
        return;
    std::string token, name, error;
    SignInPollResult result = webState.signInServer.poll(token, name, error);
    if (result == SignInPollResult::SignedIn) {
        check.token = token;
        check.name = name;
        // std::launch::async forces a thread of its own, so the website call never runs on the
        // frame thread.
        check.answers = std::async(std::launch::async, askWebsiteAboutToken, token, getWebBase());
    } else if (result == SignInPollResult::SignInFailed) {
        showErrorLine(error);
    }
}
