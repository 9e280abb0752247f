#include "graphics/window.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {
// The programs are written for GLSL 3.30; an older context cannot run them.
constexpr int kRequiredGlVersion = 33;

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

Window::Window(int width_, int height_, std::string title_)
    : width(width_), height(height_), title(std::move(title_))
{
    std::string error;
    if (!startWindowLibrary(error))
        throw WindowUnavailable("Failed to initialize GLFW: " + error);

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    handle = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!handle) {
        error = windowLibraryError();
        glfwTerminate();
        throw WindowUnavailable("Failed to create GLFW window: " + error);
    }
    glfwMakeContextCurrent(handle);
    glfwSwapInterval(1);

    // epoxy resolves entry points lazily; what can fail is a context too old
    // for the programs, which is the loader failure the rest of the client
    // knows about.
    if (glGetString(GL_VERSION) == nullptr || epoxy_gl_version() < kRequiredGlVersion)
        throw WindowUnavailable("Failed to initialize GLAD");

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

void framebufferSizeCallback(GLFWwindow*, int width, int height)
{
    glViewport(0, 0, width, height);
}
