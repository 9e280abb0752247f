#pragma once

// The interface's shared switches, read by the session and the frame loop.
extern bool pauseMenuOpen;
extern bool debugOverlayVisible;
