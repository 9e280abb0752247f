#include "graphics/window.h"

#include <stdexcept>
#include <utility>

namespace {
// The programs are written for GLSL 3.30; an older context cannot run them.
constexpr int kRequiredGlVersion = 33;
}

Window::Window(int width_, int height_, std::string title_)
    : width(width_), height(height_), title(std::move(title_))
{
    if (!glfwInit())
        throw std::runtime_error("Failed to initialize GLFW");

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    handle = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!handle) {
        glfwTerminate();
        throw std::runtime_error("Failed to create GLFW window");
    }
    glfwMakeContextCurrent(handle);
    glfwSwapInterval(1);

    // epoxy resolves entry points lazily; what can fail is a context too old
    // for the programs, which is the loader failure the rest of the client
    // knows about.
    if (glGetString(GL_VERSION) == nullptr || epoxy_gl_version() < kRequiredGlVersion)
        throw std::runtime_error("Failed to initialize GLAD");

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
