#pragma once

// The interface's shared switches, read by the session and the frame loop.
extern bool pauseMenuOpen;
extern bool leaveConfirmOpen;
extern bool debugOverlayVisible;
// The HUD's chat window and player list are shown (Enter, Tab, the dock).
extern bool chatVisible;
extern bool playerListVisible;
// Asks the chat input to take the keyboard focus on its next draw.
extern bool focusChatInput;
