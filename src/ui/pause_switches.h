#pragma once

// The pause menu's own values, beside the shared switches.
extern int pauseMenuPage; // 0 Players, 1 Settings, 2 Controls; kept while closed
extern float pauseMenuAnim;
// The settings slider; copied into the camera whenever it changes.
extern float cameraSensitivity;
