#pragma once

// A request from outside the window to close the client: another instance
// starting from the same install (SIGTERM), or the session manager. The frame
// loop treats it exactly like the window's close button.
void installCloseRequestHandler();
bool closeRequested();
void requestClose();
void clearCloseRequest();
