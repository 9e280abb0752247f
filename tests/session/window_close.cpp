/*
 * Finds a top-level window whose _NET_WM_PID property equals the given pid and sends it a
 * WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the request a window manager makes on a
 * close click. It returns true only if such an event was sent.
 */
#include "window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool askWindowToClose(pid_t pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Passing True returns None when no client has created the atom yet; then no window can carry
    // it, so the search is skipped.
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool sent = false;
    // Only direct children of the root window are searched; the loop stops at the first window the
    // event was sent to.
    if (pidAtom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            // Xlib hands back format-32 properties as longs, so the single CARDINAL is read
            // through an unsigned long.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success && value && items == 1
                && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid) {
                XEvent event {};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(deleteWindow);
                event.xclient.data.l[1] = CurrentTime;
                sent = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
            }
            // The property buffer is freed for every window read, matching or not.
            if (value)
                XFree(value);
        }
        XFree(children);
    }
    // Flushing pushes the queued event to the server before the display connection is closed.
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}
