/*
 * Shows a translated error caption over the given text; a null text is shown as empty.
 */
#include "session/fatal_error.h"

#include "platform/desktop_integration.h"
#include "ui/localisation.h"

void showFatalError(const char* text)
{
    showErrorBox(translate("ZORV stopped because of an error"), text ? text : "");
}
