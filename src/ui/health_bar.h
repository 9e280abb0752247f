#pragma once

#include <imgui.h>
#include <string>

// Top-left health bar of the local character, behind every window. Hidden
// while health is full.
void drawHealthBar(float uiScale);

// One frame of the bar's animation for `dt` seconds.
void updateHealthBar(float health, float maxHealth, float dt);
// health / maxHealth within [0, 1]; 0 without a positive maximum.
float healthFraction(float health, float maxHealth);
// Danger red when empty, amber at half, accent green when full.
ImVec4 healthFillColour(float fraction);
// The number beside the bar: health rounded up to a whole number.
std::string healthNumberText(float health);
