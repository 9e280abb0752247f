/*
 * Takes a picture of the root window by running xwd and reading its output from a pipe. It decodes
 * the big-endian header, checks the pixel format and size, and then turns each packed pixel into
 * 8-bit RGB using the header's colour masks. The result can be sampled a pixel at a time or saved
 * as a PNG.
 */
#include "support/screen_capture.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Passed to xwd, so the child sees the same DISPLAY as the tests.
extern char** environ;

namespace {

// XWD files are a header of big-endian 32-bit fields, then a colour map,
// then the pixels.
struct XwdHeader {
    // The fields are in file order. captureScreen fills them by index, treating the struct as an
    // array of 20 consecutive uint32 values.
    uint32_t headerSize, fileVersion, pixmapFormat, pixmapDepth, width, height, xOffset, byteOrder,
        bitmapUnit, bitmapBitOrder, bitmapPad, bitsPerPixel, bytesPerLine, visualClass, redMask, greenMask,
        blueMask, bitsPerRgb, colormapEntries, colorCount;
};

uint32_t bigEndian(const uint8_t* bytes)
{
    // The first byte is the most significant: bytes 00 00 01 00 give 256.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Scales the masked bits to 0-255. With mask 0xFF00 and pixel 0x123456, the shift is 8 and the
// result is 0x34, which is 52. A 5-bit mask at its full value of 31 gives 255.
int channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

bool runXwd(std::vector<uint8_t>& out, std::string& error)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>("xwd"), const_cast<char*>("-root"), const_cast<char*>("-silent"), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "xwd", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        error = "xwd is not installed (scripts/setup installs x11-apps)";
        return false;
    }
    uint8_t buffer[65536];
    ssize_t got;
    // Reads until end of file or an error, and only then reaps xwd, so a full pipe can't stall it.
    while ((got = ::read(fds[0], buffer, sizeof(buffer))) > 0)
        out.insert(out.end(), buffer, buffer + got);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "xwd failed";
        return false;
    }
    return true;
}

}

ScreenCapture::Colour ScreenCapture::at(int x, int y) const
{
    // Three bytes per pixel, row by row. In a 1280-wide capture, (2, 1) starts at (1280 + 2) * 3 =
    // 3846. Coordinates are not bounds-checked.
    size_t offset = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[offset], rgb[offset + 1], rgb[offset + 2]};
}

bool ScreenCapture::savePng(const std::string& path) const
{
    // The stride is width * 3 because rows are packed with no padding.
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

bool captureScreen(ScreenCapture& capture, std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        error = "no display";
        return false;
    }
    std::vector<uint8_t> file;
    if (!runXwd(file, error))
        return false;
    if (file.size() < sizeof(XwdHeader)) {
        error = "xwd wrote too little";
        return false;
    }
    XwdHeader header;
    // Each header field is converted from big-endian on its own, so the result doesn't depend on
    // the host's byte order.
    uint32_t* fields = reinterpret_cast<uint32_t*>(&header);
    for (size_t i = 0; i < sizeof(XwdHeader) / 4; ++i)
        fields[i] = bigEndian(file.data() + i * 4);
    if (header.pixmapFormat != 2 || (header.bitsPerPixel != 32 && header.bitsPerPixel != 24)) {
        error = "unexpected xwd pixel format";
        return false;
    }
    // Pixels start after the header and colorCount colour-map entries of 12 bytes each. headerSize
    // 100 with 256 entries gives 3172.
    size_t pixels = header.headerSize + size_t(header.colorCount) * 12;
    // The whole image, height rows of bytesPerLine bytes each, must fit in what xwd wrote before
    // any pixel is read.
    if (file.size() < pixels + size_t(header.bytesPerLine) * header.height) {
        error = "xwd image is cut short";
        return false;
    }
    capture.width = static_cast<int>(header.width);
    capture.height = static_cast<int>(header.height);
    capture.rgb.resize(size_t(capture.width) * capture.height * 3);
    int bytesPerPixel = static_cast<int>(header.bitsPerPixel / 8);
    for (int y = 0; y < capture.height; ++y) {
        const uint8_t* row = file.data() + pixels + size_t(y) * header.bytesPerLine;
        for (int x = 0; x < capture.width; ++x) {
            const uint8_t* p = row + x * bytesPerPixel;
            uint32_t value = 0;
            for (int b = 0; b < bytesPerPixel; ++b) {
                // When byteOrder is 0 the first byte is the least significant, so 56 34 12 00
                // gives 0x00123456. Otherwise the first byte is the most significant.
                int shift = header.byteOrder == 0 ? 8 * b : 8 * (bytesPerPixel - 1 - b);
                value |= uint32_t(p[b]) << shift;
            }
            uint8_t* out = capture.rgb.data() + (size_t(y) * capture.width + x) * 3;
            out[0] = static_cast<uint8_t>(channel(value, header.redMask));
            out[1] = static_cast<uint8_t>(channel(value, header.greenMask));
            out[2] = static_cast<uint8_t>(channel(value, header.blueMask));
        }
    }
    return true;
}
