/*
 * Signs in by having the website verify a token. askWebsiteAboutToken posts the token to
 * /api/verify and fetches the avatar only when that succeeds. acceptTokenAnswers then puts the
 * token and user name into webState, saves the token sealed when asked, and applies the avatar.
 * completeSignIn runs both halves in turn on one thread.
 */
#include "web/sign_in.h"

#include "platform/log_lines.h"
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
    // Both fields go through jsonEscape, so quotes or backslashes in them cannot break the JSON
    // body.
    std::string body = "{\"username\":\"" + jsonEscape(user) + "\",\"password\":\"" + jsonEscape(password) + "\"}";
    // Sent with an empty bearer token: before login there is no token to send.
    return httpPostJson(webBase + "/api/login", body, "");
}

TokenAnswers askWebsiteAboutToken(const std::string& token, const std::string& webBase)
{
    TokenAnswers answers;
    // An empty token leaves both answers "", which acceptTokenAnswers refuses.
    if (token.empty())
        return answers;
    answers.verify = requestVerify(token, webBase);
    if (answerSucceeded(answers.verify))
        answers.avatar = requestAvatar(token, webBase);
    return answers;
}

bool acceptTokenAnswers(const std::string& token, const std::string& fallbackName, bool remember,
                        const TokenAnswers& answers, std::string& error)
{
    if (token.empty()) {
        error = "No token came back from the website.";
        return false;
    }
    // Both refusals come before any write to webState, so a failed sign-in leaves the session as
    // it was.
    if (!answerSucceeded(answers.verify)) {
        error = "The website login could not be verified.";
        return false;
    }
    // A verify answer without a "username" field signs in under fallbackName; copyToBuffer cuts
    // either name to the buffer's size.
    std::string name = jsonStringField(answers.verify, "username");
    copyToBuffer(webState.authToken, token);
    copyToBuffer(webState.username, name.empty() ? fallbackName : name);

    // A token that cannot be saved still signs in for this session.
    std::string saveError;
    if (remember && !saveToken(runtimeFile(kSavedTokenFile), token, saveError))
        logLine("WARNING: The token was not saved: ", saveError);
    applyAvatarAnswer(answers.avatar);
    return true;
}

bool completeSignIn(const std::string& token, const std::string& fallbackName, const std::string& webBase,
                     bool remember, std::string& error)
{
    return acceptTokenAnswers(token, fallbackName, remember, askWebsiteAboutToken(token, webBase), error);
}
