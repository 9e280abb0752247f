#include "web/browser_open.h"

#include "platform/launch_program.h"
#include "platform/log_lines.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool isWebAddress(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

bool environmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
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
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0)
        return false;
    return environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

void openUrlInBrowser(const std::string& url)
{
    // The opener hands anything else (files, other schemes, options) to
    // whatever program claims it; a web page is all this is for.
    if (!isWebAddress(url)) {
        logErrorLine("WARNING: Not opening a non-web address in the browser.");
        return;
    }
    if (!browserAvailable()) {
        logLine("Browser not opened (no display): ", withoutQuery(url));
        return;
    }
    if (!launchDetached({"xdg-open", url}))
        logErrorLine("WARNING: Could not start xdg-open for ", withoutQuery(url));
}
