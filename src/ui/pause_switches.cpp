/*
 * Storage for the pause menu's page, fade value and camera sensitivity.
 */
#include "ui/pause_switches.h"

int pauseMenuPage = 0;
float pauseMenuAnim = 0.0f;
float cameraSensitivity = 0.1f;
