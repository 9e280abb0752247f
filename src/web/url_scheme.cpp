/*
 * Builds the one handler entry for the zorv scheme and passes it to the desktop-integration
 * helpers, which find its path, render its text or install it.
 */
#include "web/url_scheme.h"

#include "platform/desktop_integration.h"

namespace {

HandlerEntry clientEntry(const std::string& executablePath)
{
    return {"zorv-client.desktop", "ZORV Client", executablePath, "x-scheme-handler/zorv"};
}

}

std::string desktopEntryPath()
{
    // The path depends only on the entry's file name, so an empty executable path is enough here.
    return handlerEntryPath(clientEntry({}).fileName);
}

std::string desktopEntryText(const std::string& executablePath)
{
    return handlerEntryText(clientEntry(executablePath));
}

bool registerUrlScheme(const std::string& executablePath)
{
    return installHandlerEntry(clientEntry(executablePath));
}
