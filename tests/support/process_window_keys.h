#pragma once

// Key presses sent to another process's window through the X server, as a
// keyboard's arrive at the window that has the focus: the process reads
// them while polling its events, back end and all. The window needs no
// focus, so tests don't depend on a window manager.

#include <string>
#include <sys/types.h>

// A press and a release of the key named by its X keysym name ("k",
// "Return") in the first top-level window of `pid`. False when the display,
// the window or the key can't be found.
bool tapKeyInProcessWindow(pid_t pid, const std::string& keyName);
