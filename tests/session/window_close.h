#pragma once

#include <sys/types.h>

// Asks the window of a process to close as a window manager does when its
// close button is pressed (WM_DELETE_WINDOW). False when no window of that
// process is found on the display.
bool askWindowToClose(pid_t pid);
