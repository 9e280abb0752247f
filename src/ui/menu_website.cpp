/*
 * Answers the menu's website requests locally: no browser sign-in ever waits, both sign-ins fail
 * with one unreachable message, and pages are only logged.
 */
#include "ui/menu_website.h"

#include "platform/log_lines.h"
#include "session/text_fields.h"
#include "web/session_values.h"

namespace {
constexpr const char* kUnreachable = "Could not reach ZORV. Check your connection.";
}

bool browserSignInWaiting()
{
    return false;
}

bool beginBrowserSignIn(std::string&, std::string& error)
{
    error = kUnreachable;
    return false;
}

bool signInWithPassword(const std::string&, const std::string&, std::string& error)
{
    error = kUnreachable;
    return false;
}

void openWebsitePage(const std::string& path)
{
    // An empty webBase field falls back to defaultWebBase before the path is appended.
    std::string base = stringFromField(webBase, sizeof(webBase));
    openInBrowser((base.empty() ? std::string(defaultWebBase) : base) + path);
}

void openInBrowser(const std::string& url)
{
    logLine("Open in browser: ", url);
}
