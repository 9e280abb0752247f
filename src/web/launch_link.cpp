/*
 * Redeems a launch link. readLaunchLink pulls the ticket and the website from the link's query.
 * redeemLaunchLink checks that website against the client's own, posts the ticket to it and copies
 * the token, server address and game id from the answer into webState.
 */
#include "web/launch_link.h"

#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/url_text.h"
#include "web/web_address.h"
#include "web/web_state.h"

#include <cstdlib>

namespace {

bool isWebBase(const std::string& web)
{
    return web.compare(0, 7, "http://") == 0 || web.compare(0, 8, "https://") == 0;
}

void removeTrailingSlashes(std::string& web)
{
    while (!web.empty() && web.back() == '/')
        web.pop_back();
}

// A link can come from any web page, so it may only point the client at the
// website the client already belongs to: the install's own, else the one it
// was started for (the built-in one or "--web").
std::string ownWebsite()
{
    std::string own = webState.configWeb.empty() ? getWebBase() : webState.configWeb;
    removeTrailingSlashes(own);
    return own;
}

}

bool readLaunchLink(const std::string& link, std::string& ticket, std::string& web)
{
    size_t mark = link.find('?');
    // A link with no '?' leaves an empty query, so both parameters are empty and the link is
    // refused.
    std::string query = mark == std::string::npos ? std::string() : link.substr(mark + 1);
    ticket = getQueryParam(query, "ticket");
    web = getQueryParam(query, "web");
    removeTrailingSlashes(web);
    return !ticket.empty() && isWebBase(web);
}

bool redeemLaunchLink(const std::string& link, LaunchLinkError& error)
{
    std::string ticket, web;
    if (!readLaunchLink(link, ticket, web)) {
        error = {LaunchLinkFailure::NotValid, "", ""};
        return false;
    }
    // The own-website check comes first so that an OtherWebsite error names the link's website;
    // only a matching website reaches isTrustedWebsite.
    if (web != ownWebsite()) {
        error = {LaunchLinkFailure::OtherWebsite, web, ""};
        return false;
    }
    if (!isTrustedWebsite(web)) {
        error = {LaunchLinkFailure::NotValid, "", ""};
        return false;
    }

    std::string answer = httpPostJson(web + "/api/launch/redeem", "{\"ticket\":\"" + jsonEscape(ticket) + "\"}", "");
    std::string token = jsonStringField(answer, "token");
    std::string host = jsonStringField(answer, "host");
    // atoi of an absent number gives 0, which fails the range test below, and so does a port of
    // 70000.
    int port = std::atoi(jsonNumberField(answer, "port").c_str());
    if (token.empty() || host.empty() || port < 1 || port > 65535) {
        std::string websiteError = jsonStringField(answer, "error");
        if (!websiteError.empty())
            error = {LaunchLinkFailure::WebsiteRefused, web, websiteError};
        else
            error = {LaunchLinkFailure::Unreachable, web, ""};
        return false;
    }

    // The session fields are written only after every check has passed, so a false return leaves
    // them as they were.
    copyToBuffer(webState.webBase, web);
    copyToBuffer(webState.authToken, token);
    copyToBuffer(webState.serverHost, host);
    webState.serverPort = port;
    int game = std::atoi(jsonNumberField(answer, "gameId").c_str());
    webState.gameId = game >= 1 ? game : 0;
    webState.autoConnect = true;
    return true;
}
