#pragma once

#include <string>

// The locale that picks the language of the user's messages: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; "" when none is.
std::string userMessagesLocale();
