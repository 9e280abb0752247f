#include "gl_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

TEST(Window, ReportsTheFramebufferSizeAndCloseRequests)
{
    REQUIRE_GL_CONTEXT();
    Window& window = *testWindow();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window.handle, &width, &height);
    EXPECT_EQ(window.getWidth(), width);
    EXPECT_EQ(window.getHeight(), height);
    EXPECT_EQ(window.width, 64);
    EXPECT_EQ(window.title, "graphics tests");

    framebufferSizeCallback(window.handle, 40, 30);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(viewport[3], 30);

    EXPECT_FALSE(window.shouldClose());
    glfwSetWindowShouldClose(window.handle, GLFW_TRUE);
    EXPECT_TRUE(window.shouldClose());
    glfwSetWindowShouldClose(window.handle, GLFW_FALSE);
    EXPECT_GE(epoxy_gl_version(), 33);

    // Hidden, nothing drawn can be seen; the frame loop then waits instead.
    EXPECT_FALSE(window.isShown());
    glfwShowWindow(window.handle);
    EXPECT_TRUE(window.isShown());
    glfwHideWindow(window.handle);
    EXPECT_FALSE(window.isShown());
}

// A start that fails says why, in the windowing library's own words. Run in
// a fresh process: the library may already be started in this one.
TEST(WindowDeathTest, AFailedStartNamesTheLibrarysError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65000", 1);
            unsetenv("WAYLAND_DISPLAY");
            try {
                Window window(64, 64, "no display");
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(3);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(3), "Failed to initialize GLFW: X11: Failed to open display :65000");
}
