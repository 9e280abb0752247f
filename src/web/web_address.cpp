/*
 * Turns an address into a WebOrigin through curl's URL parser, and uses those origins to decide
 * which websites are trusted and what a redirect may carry. splitWebAddress is the only parser
 * here: isTrustedWebsite first checks the raw prefix and then needs a clean split, and
 * judgeRedirect compares two origins that a split produced.
 */
#include "web/web_address.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One part of a parsed address; false when the address has no such part.
bool urlPart(CURLU* url, CURLUPart part, unsigned flags, std::string& out)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text)
        return false;
    out = text;
    curl_free(text);
    return true;
}

}

bool splitWebAddress(const std::string& url, WebOrigin& origin)
{
    // The parser reads a C string, so an embedded NUL would cut the address short and leave the
    // rest unchecked.
    if (url.find('\0') != std::string::npos)
        return false;
    UrlHandle parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;

    std::string scheme, host, port, ignored;
    if (!urlPart(parsed.get(), CURLUPART_SCHEME, 0, scheme) || !urlPart(parsed.get(), CURLUPART_HOST, 0, host)
        || !urlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port))
        return false;
    scheme = lowerCase(scheme);
    if (scheme != "http" && scheme != "https")
        return false;
    // "user@" alone counts as much as "user:password@".
    if (urlPart(parsed.get(), CURLUPART_USER, 0, ignored) || urlPart(parsed.get(), CURLUPART_PASSWORD, 0, ignored)
        || urlPart(parsed.get(), CURLUPART_OPTIONS, 0, ignored))
        return false;
    origin.scheme = scheme;
    origin.host = lowerCase(host);
    // atoi gives 0 for text it can't read, and the range test below refuses that.
    origin.port = std::atoi(port.c_str());
    return origin.port > 0 && origin.port <= 65535 && !origin.host.empty();
}

bool sameOrigin(const WebOrigin& a, const WebOrigin& b)
{
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr address {};
    return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool isTrustedWebsite(const std::string& web)
{
    bool https = web.compare(0, 8, "https://") == 0;
    if (!https && web.compare(0, 7, "http://") != 0)
        return false;
    WebOrigin origin;
    return splitWebAddress(web, origin) && (https || isLoopbackHost(origin.host));
}

RedirectRule judgeRedirect(const WebOrigin& requested, const WebOrigin& next, bool post, long status)
{
    RedirectRule rule;
    bool sameSite = sameOrigin(requested, next);
    // An https-to-http step, or a POST that leaves its origin, returns the rule with follow still
    // false.
    if ((requested.scheme == "https" && next.scheme == "http") || (post && !sameSite))
        return rule;
    rule.follow = true;
    rule.post = post && (status == 307 || status == 308);
    rule.withBearer = sameSite;
    return rule;
}
