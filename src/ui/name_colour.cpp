/*
 * Derives a player's name colour. An FNV-1a hash of the name's bytes gives the hue, which is
 * converted to RGB and packed one byte per channel.
 */
#include "ui/name_colour.h"

#include <algorithm>
#include <cmath>
#include <imgui.h>

namespace {

// FNV-1a, 64 bits.
uint64_t nameHash(const std::string& name)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint32_t channelByte(float value)
{
    // 0.5 becomes 127.5 and rounds to 128; -0.2 clamps to 0.
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}

int nameHueDegrees(const std::string& name)
{
    // The remainder keeps the hue within 0..359 for any name.
    return static_cast<int>(nameHash(name) % 360);
}

uint32_t packColour(float r, float g, float b, float a)
{
    return channelByte(r) << IM_COL32_R_SHIFT | channelByte(g) << IM_COL32_G_SHIFT |
           channelByte(b) << IM_COL32_B_SHIFT | channelByte(a) << IM_COL32_A_SHIFT;
}

uint32_t colorFromName(const std::string& name)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // Hue 180 becomes 0.5 of a turn.
    ImGui::ColorConvertHSVtoRGB(static_cast<float>(nameHueDegrees(name)) / 360.0f, 0.48f, 1.0f, r, g, b);
    return packColour(r, g, b, 1.0f);
}
