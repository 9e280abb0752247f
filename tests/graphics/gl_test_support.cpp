/*
 * Support code shared by the GL tests: a hidden window whose GL context every test uses, an
 * offscreen colour-and-depth framebuffer to draw into and read pixels back from, and helpers that
 * write image files or build solid-colour pixel data. testWindow() must have returned a window, so
 * that a context is current, before an OffscreenTarget is built or read, because both issue GL
 * calls. Reads bind the target only as the read framebuffer and then restore framebuffer 0.
 */
#include "gl_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <glm/vec3.hpp>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {
// A variable that is set but empty counts as no display.
bool haveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}
} // namespace

Window* testWindow()
{
    // The static is filled on the first call only, so later calls share the same window, or the
    // same null when there is no display.
    static std::unique_ptr<Window> window = []() -> std::unique_ptr<Window> {
        if (!haveDisplay())
            return nullptr;
        // Hints set after the library starts survive the window's own start
        // (a second glfwInit does nothing), so the window stays hidden.
        std::string error;
        if (!startWindowLibrary(error))
            throw std::runtime_error("Failed to initialize GLFW with a display set: " + error);
        // Must be set before the Window is made for that window to start hidden.
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        auto made = std::make_unique<Window>(64, 64, "graphics tests");
        // Set once on the shared context, so every test starts with depth testing and back-face
        // culling on.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        return made;
    }();
    return window.get();
}

OffscreenTarget::OffscreenTarget(int width_, int height_) : width(width_), height(height_)
{
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("test framebuffer is not complete");
    // Unbinding keeps later draws aimed at the default framebuffer rather than this target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

OffscreenTarget::~OffscreenTarget()
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
}

glm::ivec3 OffscreenTarget::pixel(int x, int y) const
{
    unsigned char rgba[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are packed with no padding; rgbRows depends on this, since a 95-wide RGB row is 285
    // bytes and would otherwise be padded to 288.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Alpha is read but dropped.
    return {rgba[0], rgba[1], rgba[2]};
}

std::vector<unsigned char> OffscreenTarget::rgbRows() const
{
    std::vector<unsigned char> bottomFirst(size_t(width) * size_t(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomFirst.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<unsigned char> topFirst(bottomFirst.size());
    const size_t row = size_t(width) * 3;
    // GL returns the bottom row first, so row y of the result takes source row height-1-y; with
    // height 96, output row 0 is source row 95.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomFirst.begin() + std::ptrdiff_t(row * size_t(height - 1 - y)), row,
                    topFirst.begin() + std::ptrdiff_t(row * size_t(y)));
    return topFirst;
}


void writePng(const std::string& path, int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    if (auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder);
    // The stride is width*channels, so the rows must be tightly packed.
    if (!stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels))
        throw std::runtime_error("could not write " + path);
}

void writeJpeg(const std::string& path, int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    if (auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder);
    // 100 is stb's highest JPEG quality.
    if (!stbi_write_jpg(path.c_str(), width, height, channels, pixels.data(), 100))
        throw std::runtime_error("could not write " + path);
}

// The size of colour sets the bytes per pixel; an empty colour, or a width*height of zero or less,
// gives an empty vector.
std::vector<unsigned char> solidPixels(int width, int height, std::vector<unsigned char> colour)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    return pixels;
}
