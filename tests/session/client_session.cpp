#include "client_session.h"

#include "session/session_state.h"
#include "ui/interface_state.h"

void resetClientValues()
{
    resetSessionValues();
    resetSessionState();
    resetInterfaceState();
    interfaceState.englishUi = true;
}
