#include "graphics/window.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {
// The programs are written for GLSL 3.30; an older context cannot run them.
constexpr int kRequiredGlVersion = 33;

// The checked window's: its size has no part in whether one can be made.
constexpr int kCheckedWindowSize = 64;

constexpr int kStartAttempts = 10;
constexpr std::chrono::milliseconds kStartRetryWait {50};
}

std::string windowLibraryError()
{
    const char* description = nullptr;
    int code = glfwGetError(&description);
    if (description != nullptr && *description != '\0')
        return description;
    return code == GLFW_NO_ERROR ? "no error reported" : "error " + std::to_string(code);
}

bool startWindowLibrary(std::string& error)
{
    for (int attempt = 1;; ++attempt) {
        if (glfwInit())
            return true;
        error = windowLibraryError();
        if (attempt == kStartAttempts)
            return false;
        std::this_thread::sleep_for(kStartRetryWait);
    }
}

namespace {

// The client's window with its context current; nullptr with the reason
// when it can't be had, the windowing library stopped again. A window not
// `shown` is hidden; one shown is as the window hints set so far say.
GLFWwindow* makeClientWindow(int width, int height, const char* title, bool shown, std::string& reason)
{
    std::string error;
    if (!startWindowLibrary(error)) {
        reason = "Failed to initialize GLFW: " + error;
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    if (!shown)
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);

    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (!window) {
        reason = "Failed to create GLFW window: " + windowLibraryError();
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    // epoxy resolves entry points lazily; what can fail is a context too old
    // for the programs, which is the loader failure the rest of the client
    // knows about.
    if (glGetString(GL_VERSION) == nullptr || epoxy_gl_version() < kRequiredGlVersion) {
        reason = "Failed to initialize GLAD";
        glfwDestroyWindow(window);
        glfwTerminate();
        return nullptr;
    }
    return window;
}

}

Window::Window(int width_, int height_, std::string title_)
    : width(width_), height(height_), title(std::move(title_))
{
    std::string reason;
    handle = makeClientWindow(width, height, title.c_str(), true, reason);
    if (!handle)
        throw WindowUnavailable(reason);
    glfwSwapInterval(1);
    glViewport(0, 0, width, height);
    glfwSetFramebufferSizeCallback(handle, framebufferSizeCallback);
}

Window::~Window()
{
    glfwDestroyWindow(handle);
    glfwTerminate();
}

void Window::pollEvents()
{
    glfwPollEvents();
}

void Window::waitForEvents(double seconds)
{
    glfwWaitEventsTimeout(seconds);
}

bool Window::isShown() const
{
    return glfwGetWindowAttrib(handle, GLFW_VISIBLE) != 0 && glfwGetWindowAttrib(handle, GLFW_ICONIFIED) == 0;
}

bool Window::shouldClose()
{
    return glfwWindowShouldClose(handle) != 0;
}

void Window::swapBuffers()
{
    glfwSwapBuffers(handle);
}

bool clientWindowCanBeMade(std::string& reason)
{
    GLFWwindow* window = makeClientWindow(kCheckedWindowSize, kCheckedWindowSize, "ZORV", false, reason);
    if (!window)
        return false;
    glfwDestroyWindow(window);
    glfwTerminate();
    return true;
}

void framebufferSizeCallback(GLFWwindow*, int width, int height)
{
    glViewport(0, 0, width, height);
}
