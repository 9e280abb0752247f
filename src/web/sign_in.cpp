#include "web/sign_in.h"

#include "web/avatar_download.h"
#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/runtime_environment.h"
#include "web/saved_token.h"
#include "web/web_state.h"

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
    copyToBuffer(webState.authToken, token);
    copyToBuffer(webState.username, name.empty() ? fallbackName : name);

    // A token that cannot be saved still signs in for this session.
    if (remember)
        saveToken(runtimeFile(kSavedTokenFile), token);
    fetchAvatar(token, webBase);
    return true;
}
