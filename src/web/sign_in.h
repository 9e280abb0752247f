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

// The password screen's submit: login, one token exchange, then
// completeSignIn; a System chat line greets the user on success.
bool passwordSignIn(const std::string& user, const std::string& password, std::string& error);

// Start-up's token check, after the command line and the launch link: a token
// they gave (`tokenGiven`) is checked and remembered; otherwise a saved token
// is checked and, when the website refuses it, the user is signed out. A
// refusal becomes a System chat line.
void checkTokenAtStartup(bool tokenGiven, const std::string& savedToken);
