/*
 * Sends a synthetic key press and release to the first top-level window of a given process,
 * through its own X connection. The window is looked up with findProcessWindow, and the key is
 * resolved from its keysym name.
 */
#include "support/process_window_keys.h"

#include "support/window_close.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

void sendKey(Display* display, Window window, unsigned keycode, bool pressed)
{
    XEvent event {};
    event.xkey.type = pressed ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.keycode = keycode;
    event.xkey.same_screen = True;
    event.xkey.time = CurrentTime;
    // Propagation is on, and the event mask matches the press or release, so the event reaches a
    // window that selected that kind of key event.
    XSendEvent(display, window, True, pressed ? KeyPressMask : KeyReleaseMask, &event);
}

}

bool tapKeyInProcessWindow(pid_t pid, const std::string& keyName)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window = findProcessWindow(display, pid);
    const KeySym keysym = XStringToKeysym(keyName.c_str());
    // An unknown name, or a keysym with no key on the current keyboard map, leaves the keycode at
    // 0, so nothing is sent.
    const unsigned keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    const bool found = window != 0 && keycode != 0;
    if (found) {
        sendKey(display, window, keycode, true);
        sendKey(display, window, keycode, false);
        // A round trip: both are in the window's queue before this returns.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return found;
}
