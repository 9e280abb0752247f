#pragma once

#include "ui/pause_menu.h"
#include "ui/player_card_view.h"
#include "ui/player_list.h"

// The interface's per-frame entry points, called by the frame loop in its
// fixed order. Each draws only in the states it belongs to.
void drawSignInScreen(float uiScale);
void drawPasswordLogin(float uiScale);
void drawPlayMenu(float uiScale);
// Runs in every state; draws only in a game and runs the frame's game input.
void drawGameHud(float uiScale);

// Pieces of the in-game HUD, called by drawGameHud in this order after the
// game input: drawScriptGui, drawPlayerList, drawPauseMenu, drawPlayerCard.
void drawScriptGui(float uiScale);
