/*
 * Synthesises X pointer motion and button events for a GLFW window and sends them through the
 * server to the window's own X window, so GLFW picks them up on its next poll. send fills in the
 * display and target window; callers set only the fields of their own event type.
 */
#include "support/window_pointer.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace {

unsigned int xButton(int button)
{
    // Any button other than left or middle maps to X button 3.
    switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT: return Button1;
    case GLFW_MOUSE_BUTTON_MIDDLE: return Button2;
    default: return Button3;
    }
}

void send(GLFWwindow* window, XEvent& event, long mask)
{
    Display* display = glfwGetX11Display();
    event.xany.display = display;
    event.xany.window = glfwGetX11Window(window);
    XSendEvent(display, event.xany.window, True, mask, &event);
    // A round trip: the event is back in the queue before the next poll.
    XSync(display, False);
}

}

void sendPointerMove(GLFWwindow* window, int x, int y)
{
    XEvent event {};
    event.xmotion.type = MotionNotify;
    event.xmotion.root = DefaultRootWindow(glfwGetX11Display());
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.same_screen = True;
    send(window, event, PointerMotionMask);
}

void sendPointerButton(GLFWwindow* window, int button, bool pressed, int x, int y)
{
    XEvent event {};
    event.xbutton.type = pressed ? ButtonPress : ButtonRelease;
    event.xbutton.root = DefaultRootWindow(glfwGetX11Display());
    event.xbutton.button = xButton(button);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    send(window, event, pressed ? ButtonPressMask : ButtonReleaseMask);
}
