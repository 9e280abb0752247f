#pragma once

#include "graphics/window.h"
#include "support/scoped_environment.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A hidden window with a current GL 3.3 core context, made once per test
// process; null only when there is no display at all.
Window* testWindow();

#define REQUIRE_GL_CONTEXT()                                                                                \
    do {                                                                                                     \
        if (!testWindow())                                                                                   \
            GTEST_SKIP() << "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (run under xvfb-run -a)"; \
    } while (0)

// A colour and depth framebuffer to draw into and read pixels back from.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // RGB of the pixel at (x, y), counted from the bottom left.
    glm::ivec3 pixel(int x, int y) const;
    // Every pixel's RGB, rows top first, as image files store them.
    std::vector<unsigned char> rgbRows() const;

    GLuint framebuffer = 0;
    int width;
    int height;

private:
    GLuint colour = 0;
    GLuint depth = 0;
};

// Image files made on the spot; pixels are rows top first, tightly packed.
void writePng(const std::string& path, int width, int height, int channels, const std::vector<unsigned char>& pixels);
void writeJpeg(const std::string& path, int width, int height, int channels, const std::vector<unsigned char>& pixels);
// width x height pixels of one colour (channels bytes each).
std::vector<unsigned char> solidPixels(int width, int height, std::vector<unsigned char> colour);

// Standard output written while `action` ran.
template <typename Action>
std::string stdoutOf(Action action)
{
    testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
template <typename Action>
std::string stderrOf(Action action)
{
    testing::internal::CaptureStderr();
    action();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}
