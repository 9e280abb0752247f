#pragma once

#include <imgui.h>
#include <string>

// One text drawn in an interface frame: where it went and the room it had.
struct PlacedText {
    std::string text;
    ImVec2 min, max;
    ImVec2 roomMin, roomMax;
};
