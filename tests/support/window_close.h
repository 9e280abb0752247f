#pragma once

// Finding a process's top-level window on the test display and asking it to
// close, as a window manager does when its close button is pressed.

#include <string>
#include <sys/types.h>

// As Xlib declares them, so that including this header doesn't bring in
// Xlib's macros (None, Bool, Status...).
typedef struct _XDisplay Display;
using XWindowId = unsigned long;

// The first top-level window whose _NET_WM_PID is `pid` (and whose name is
// `title`, when one is given); 0 when there is none. Other tests' windows
// come and go meanwhile: a window that vanishes while it is looked at is
// passed over, never an X error that ends the test process.
XWindowId findProcessWindow(Display* display, pid_t pid, const std::string& title = "");

// Sends WM_DELETE_WINDOW to `window`.
bool sendWindowClose(Display* display, XWindowId window);

// Both of the above on a connection of its own. False when no window of
// that process is found on the display.
bool askWindowToClose(pid_t pid);
