/*
 * Finds a process's top-level X window by its _NET_WM_PID property and, optionally, its name, and
 * sends it WM_DELETE_WINDOW as a client message. Lookup and sending both swap in an error handler
 * that ignores X errors, under one mutex, so a window vanishing mid-query cannot end the process.
 * An XSync before the old handler returns makes the server report those errors while the ignoring
 * handler is still installed.
 */
#include "support/window_close.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <mutex>

namespace {

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Xlib's error handler is one per process; this lookup swaps it for its own
// length only.
std::mutex handlerLock;

bool windowBelongsTo(Display* display, Window window, Atom pidAtom, pid_t pid)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    // Asks for one CARDINAL item; Xlib hands format-32 items back as C longs, hence the read
    // through unsigned long.
    bool own = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                  &after, &value) == Success
        && value && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid;
    if (value)
        XFree(value);
    return own;
}

bool windowNamed(Display* display, Window window, const std::string& title)
{
    // An empty title accepts any window.
    if (title.empty())
        return true;
    char* name = nullptr;
    bool named = XFetchName(display, window, &name) && name && title == name;
    if (name)
        XFree(name);
    return named;
}

}

XWindowId findProcessWindow(Display* display, pid_t pid, const std::string& title)
{
    std::lock_guard<std::mutex> lock(handlerLock);
    // Flushes earlier requests so that their errors still reach the previous handler, not the
    // ignoring one.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    // only_if_exists is True: when no client has ever set _NET_WM_PID, the atom is None and the
    // search is skipped.
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // XQueryTree overwrites root with the root it reports; only direct children of the root are
    // searched.
    if (pidAtom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            if (windowBelongsTo(display, children[i], pidAtom, pid) && windowNamed(display, children[i], title))
                found = children[i];
        XFree(children);
    }
    // Errors of this lookup arrive before the old handler is back.
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

bool sendWindowClose(Display* display, XWindowId window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    std::lock_guard<std::mutex> lock(handlerLock);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    return sent;
}

bool askWindowToClose(pid_t pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window window = findProcessWindow(display, pid);
    bool sent = window != 0 && sendWindowClose(display, window);
    XCloseDisplay(display);
    return sent;
}
