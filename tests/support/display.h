#pragma once

#include <cstdlib>

// Whether an X display is set for windowed tests (under xvfb-run -a).
inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}
