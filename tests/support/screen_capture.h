#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of the X display the tests run on, taken with xwd.
struct ScreenCapture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // rows top to bottom

    struct Colour {
        int r, g, b;
    };
    Colour at(int x, int y) const;
    bool savePng(const std::string& path) const;
};

// False, with a reason, when there is no display or xwd can't be run.
bool captureScreen(ScreenCapture& capture, std::string& error);
