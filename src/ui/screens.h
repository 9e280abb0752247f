#pragma once

#include <glm/mat4x4.hpp>

// The interface's per-frame entry points, called by the frame loop in its
// fixed order. Each draws only in the states it belongs to.
void drawSignInScreen(float uiScale);
void drawPasswordLogin(float uiScale);
void drawPlayMenu(float uiScale);
// Runs in every state; draws only in a game and runs the frame's game input.
void drawGameHud(float uiScale);
void drawDebugOverlay();
void drawNameTags(const glm::mat4& view, const glm::mat4& projection, float uiScale);

// Pieces of the in-game HUD, called by drawGameHud in this order after the
// game input.
void drawScriptGui(float uiScale);
void drawPlayerList(float uiScale);
void drawPauseMenu(float uiScale);
void drawPlayerCard(float uiScale);
