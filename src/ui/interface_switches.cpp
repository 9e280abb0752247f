/*
 * Defines the shared switches; only chatVisible and playerListVisible start true.
 */
#include "ui/interface_switches.h"

bool pauseMenuOpen = false;
bool leaveConfirmOpen = false;
bool debugOverlayVisible = false;
bool chatVisible = true;
bool playerListVisible = true;
bool focusChatInput = false;
