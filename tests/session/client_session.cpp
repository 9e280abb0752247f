#include "client_session.h"

#include "session/chat_log.h"
#include "session/client_state.h"
#include "ui/error_line.h"
#include "ui/localisation.h"

void resetClientValues()
{
    resetSessionValues();
    appState = SignIn;
    chatLog.clear();
    errorShown = false;
    errorText[0] = '\0';
    englishUi = true;
}
