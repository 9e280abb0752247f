#include "ui/pause_switches.h"

bool leaveConfirmOpen = false;
int pauseMenuPage = 0;
float pauseMenuAnim = 0.0f;
float cameraSensitivity = 0.1f;
