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
