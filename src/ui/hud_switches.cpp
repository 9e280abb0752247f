/*
 * Defines the HUD's two global visibility switches; both start shown.
 */
#include "ui/hud_switches.h"

bool chatVisible = true;
bool playerListVisible = true;
