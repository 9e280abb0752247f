#include "web/session_values.h"

// The website this client belongs to unless "zorv.cfg" or the command line
// names another one. It comes from the build (ZORV_WEB_BASE), which also
// writes it into zorv.cfg.
#ifndef ZORV_DEFAULT_WEB_BASE
#error "the build defines ZORV_DEFAULT_WEB_BASE"
#endif

const char* const defaultWebBase = ZORV_DEFAULT_WEB_BASE;

char authToken[256] = {};
char username[32] = "Guest";
char serverHost[32] = "127.0.0.1";
int serverPort = kDefaultServerPort;
char webBase[128] = ZORV_DEFAULT_WEB_BASE;
int gameId = 0;
bool autoConnect = false;
std::string launchLink;

std::string configWeb;
std::string configVersion;
bool installed = false;

std::string getWebBase()
{
    if (webBase[0] == '\0')
        copyToBuffer(webBase, defaultWebBase);
    return stringFromField(webBase, sizeof(webBase));
}
