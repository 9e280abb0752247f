#pragma once

#include <string>

// POST "/api/verify" with the token as bearer; the answer's body.
std::string requestVerify(const std::string& token, const std::string& webBase);
// POST "/api/login" with the user name and password; the answer's body.
std::string requestPasswordLogin(const std::string& user, const std::string& password, const std::string& webBase);

// Every way of signing in ends here: the website must accept the token before
// it becomes the session's token and user name. `remember` also saves it for
// the next start. On false `error` holds an English message and the session
// is unchanged.
bool completeSignIn(const std::string& token, const std::string& fallbackName, const std::string& webBase,
                     bool remember, std::string& error);

// completeSignIn in two halves, for a caller that must not wait for the
// website on the main thread.
// What the website said about a token: the verification's answer and, once
// that accepted it, the avatar's; "" for an answer that never came.
struct TokenAnswers {
    std::string verify;
    std::string avatar;
};
// The website's half: both requests and nothing else, so it may run on any
// thread. An empty token asks nothing.
TokenAnswers askWebsiteAboutToken(const std::string& token, const std::string& webBase);
// The session's half, on the main thread: what completeSignIn does with the
// answers, with the same result and messages.
bool acceptTokenAnswers(const std::string& token, const std::string& fallbackName, bool remember,
                        const TokenAnswers& answers, std::string& error);
