#include "web/sign_in.h"

#include "session/chat_log.h"
#include "session/client_state.h"
#include "ui/localisation.h"
#include "web/avatar_download.h"
#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/saved_token.h"
#include "web/session_values.h"

std::string requestVerify(const std::string& token, const std::string& webBase)
{
    return httpPostJson(webBase + "/api/verify", "{}", token);
}

std::string requestPasswordLogin(const std::string& user, const std::string& password, const std::string& webBase)
{
    std::string body = "{\"username\":\"" + jsonEscape(user) + "\",\"password\":\"" + jsonEscape(password) + "\"}";
    return httpPostJson(webBase + "/api/login", body, "");
}

bool completeSignIn(const std::string& token, const std::string& fallbackName, const std::string& webBase,
                     bool remember, std::string& error)
{
    if (token.empty()) {
        error = "No token came back from the website.";
        return false;
    }
    std::string answer = requestVerify(token, webBase);
    if (!answerSucceeded(answer)) {
        error = "The website login could not be verified.";
        return false;
    }
    std::string name = jsonStringField(answer, "username");
    copyToBuffer(authToken, token);
    copyToBuffer(username, name.empty() ? fallbackName : name);

    // A token that cannot be saved still signs in for this session.
    if (remember)
        saveToken(kSavedTokenPath, token);
    fetchAvatar(token, webBase);
    return true;
}

bool passwordSignIn(const std::string& user, const std::string& password, std::string& error)
{
    std::string base = getWebBase();
    std::string answer = requestPasswordLogin(user, password, base);
    std::string token = jsonStringField(answer, "token");
    error = jsonStringField(answer, "error");

    if (!token.empty()) {
        std::string exchanged = jsonStringField(httpPostJson(base + "/api/client/token", "{}", token), "token");
        if (!exchanged.empty())
            token = exchanged;
    }
    if (!token.empty() && completeSignIn(token, user, base, true, error)) {
        addChatMessage("System", translate("Signed in as ") + username + ".", true);
        return true;
    }
    if (error.empty())
        error = answer.empty() ? "Could not reach ZORV. Check your connection." : "Invalid username or password.";
    return false;
}

void checkTokenAtStartup(bool tokenGiven, const std::string& savedToken)
{
    std::string error;
    if (tokenGiven) {
        if (completeSignIn(stringFromField(authToken, sizeof(authToken)), "Player", getWebBase(), true, error))
            appState = PlayMenu;
        else
            addChatMessage("System", error, true);
    } else if (!savedToken.empty()) {
        if (completeSignIn(savedToken, "Player", getWebBase(), false, error)) {
            appState = PlayMenu;
        } else {
            copyToBuffer(authToken, "");
            appState = SignIn;
            addChatMessage("System", error, true);
        }
    }
}
