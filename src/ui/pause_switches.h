#pragma once

// The pause menu's own switches, beside pauseMenuOpen.
extern bool leaveConfirmOpen;
extern int pauseMenuPage; // 0 Players, 1 Settings, 2 Controls
extern float pauseMenuAnim;
// The settings slider; copied into the camera whenever it changes.
extern float cameraSensitivity;
