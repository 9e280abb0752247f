#pragma once

// One place that decides how the GL and windowing headers meet: epoxy supplies
// every GL declaration, so GLFW must not pull in the system's own GL header.
#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <stdexcept>
#include <string>

// What the client's window needs and can't get where it runs: a display to
// open a window on, an OpenGL 3.3 core context. Where the display answers it
// may be the release's own doing, which only a client that runs here can
// tell: the updater, with clientWindowCanBeMade.
class WindowUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one window and its OpenGL 3.3 core context, current on the main thread
// from construction to destruction.
class Window {
public:
    // Throws WindowUnavailable when the windowing library, the window or the
    // GL entry points cannot be had; the first two name the library's error.
    Window(int width, int height, std::string title);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void pollEvents();
    // Sleeps until an event arrives or `seconds` pass, then handles the
    // events as pollEvents does.
    void waitForEvents(double seconds);
    bool shouldClose();
    void swapBuffers();
    // Whether anything drawn can be seen: the window is mapped and not
    // minimised.
    bool isShown() const;

    // The framebuffer size as it is now (it changes with resizing and
    // minimising); every per-frame use of the size goes through these.
    int getWidth() const { return currentSize().width; }
    int getHeight() const { return currentSize().height; }

    GLFWwindow* handle = nullptr;
    int width;  // as asked for at construction, never updated
    int height;
    std::string title;

private:
    struct Size {
        int width, height;
    };
    Size currentSize() const
    {
        Size size {width, height};
        if (handle)
            glfwGetFramebufferSize(handle, &size.width, &size.height);
        return size;
    }
};

void framebufferSizeCallback(GLFWwindow* window, int width, int height);

// Whether the client's window can be made where this process runs: the
// window a start makes, with the same OpenGL version and profile, made
// hidden and then undone (the windowing library is stopped again, so no
// Window may exist meanwhile). It costs what a start's window does, a
// fraction of a second. False with the reason a Window would throw.
bool clientWindowCanBeMade(std::string& reason);

// Starts the windowing library (a second start does nothing). An X server
// resets itself when its last client leaves and drops the connections that
// arrive meanwhile, so a refused start is tried again a few times over half
// a second. False with the library's own error text.
bool startWindowLibrary(std::string& error);
// The text of the windowing library's last error on this thread, which the
// call clears; a placeholder when it recorded none.
std::string windowLibraryError();
