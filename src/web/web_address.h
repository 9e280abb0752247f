#pragma once

#include <string>

// Where a website request goes: the parts of an absolute http or https
// address that decide whom the client is talking to.
struct WebOrigin {
    std::string scheme; // "http" or "https", lower case
    std::string host;   // lower case; IPv6 addresses in brackets
    int port = 0;       // the scheme's default when the address names none
};

// Splits an absolute http or https address. False for anything else, and for
// addresses that carry a user name or password: those would turn into
// credentials sent to the website, which the client never does.
bool splitWebAddress(const std::string& url, WebOrigin& origin);

bool sameOrigin(const WebOrigin& a, const WebOrigin& b);

// "localhost", 127.0.0.0/8 and [::1]: plain http is only trusted on these.
bool isLoopbackHost(const std::string& host);

// A website the client may redeem a launch link at or take an update from:
// "https://", or "http://" to this machine (test and development
// websites), written in lower case, with no user name or password in it.
bool isTrustedWebsite(const std::string& web);

// What a redirect from a request meant for `requested` to `next` may take
// along. A POST body may hold a password and a bearer token signs the user
// in, so neither leaves the origin; and nothing goes from https down to
// plain http.
struct RedirectRule {
    bool follow = false;
    bool post = false;       // re-sent as a POST with its body (307 and 308 only)
    bool withBearer = false; // the token goes along
};
RedirectRule judgeRedirect(const WebOrigin& requested, const WebOrigin& next, bool post, long status);
