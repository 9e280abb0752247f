/*
 * Defines the single interface state and resets it, keeping the bold font.
 */
#include "ui/interface_state.h"

InterfaceState interfaceState;

void resetInterfaceState()
{
    ImFont* boldFont = interfaceState.boldFont;
    interfaceState = InterfaceState {};
    interfaceState.boldFont = boldFont;
}
