/*
 * Owns the single WebState and the helpers that reset it, read its web base with a default refill,
 * and start browser sign-in.
 */
#include "web/web_state.h"

WebState webState;

void resetWebState()
{
    webState = WebState {};
}

std::string getWebBase()
{
    if (webState.webBase[0] == '\0')
        copyToBuffer(webState.webBase, kDefaultWebBase);
    return stringFromField(webState.webBase, sizeof(webState.webBase));
}

bool startBrowserSignIn(std::string& signInUrl, std::string& error)
{
    return webState.signInServer.start(getWebBase(), "player", signInUrl, error);
}
