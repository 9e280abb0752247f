#pragma once

#include <cstdint>
#include <string>

// The colour of a player's name, the same in chat, the player list and the
// player card: a hue from the name's hash at saturation 0.48 and full value.
// Packed with red in the low byte and without the style's alpha.
uint32_t colorFromName(const std::string& name);
// The hue in whole degrees (0..359) that `colorFromName` uses.
int nameHueDegrees(const std::string& name);
// Each channel clamped to [0, 1], times 255, rounded.
uint32_t packColour(float r, float g, float b, float a);
