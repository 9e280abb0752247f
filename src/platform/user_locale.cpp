/*
 * Scans with getenv in priority order; a variable set but empty is passed over as if unset.
 */
#include "platform/user_locale.h"

#include <cstdlib>

std::string userMessagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0] != '\0')
            return value;
    }
    return {};
}
