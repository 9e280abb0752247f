#include "web/browser_open.h"

#include "platform/desktop_integration.h"
#include "platform/log_lines.h"

#include <strings.h>

namespace {

bool isWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// The sign-in page's address carries the loopback listener's state value in
// its query, which has no place in a log file.
std::string withoutQuery(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

}

bool browserAvailable()
{
    return desktopIntegrationAllowed() && displayAvailable();
}

void openUrlInBrowser(const std::string& url)
{
    // The opener hands anything else (files, other schemes, options) to
    // whatever program claims it; a web page is all this is for.
    if (!isWebAddress(url)) {
        logErrorLine("WARNING: Not opening a non-web address in the browser.");
        return;
    }
    if (!desktopIntegrationAllowed()) {
        logLine("Browser not opened (ZORV_NO_DESKTOP is set): ", withoutQuery(url));
        return;
    }
    if (!displayAvailable()) {
        logLine("Browser not opened (no display): ", withoutQuery(url));
        return;
    }
    if (!startUrlOpener(url))
        logErrorLine("WARNING: Could not start xdg-open for ", withoutQuery(url));
}
