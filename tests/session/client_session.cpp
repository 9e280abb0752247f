/*
 * Resets the website session values, the application's session state and the language, then
 * switches the interface to English.
 */
#include "client_session.h"

#include "localisation/localisation_state.h"
#include "session/session_reset.h"
#include "session/session_state.h"

void resetClientValues()
{
    resetSessionValues();
    resetSessionState();
    resetLocalisationState();
    localisationState.englishUi = true;
}
