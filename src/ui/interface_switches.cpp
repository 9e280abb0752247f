#include "ui/interface_switches.h"

bool pauseMenuOpen = false;
bool debugOverlayVisible = false;
