#include "gl_test_support.h"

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
}
