#pragma once

// The in-game menu: Escape handling, its animation and, while open or fading
// out, the panel (Players, Settings, Controls, Respawn, Leave). Called once a
// frame by the HUD in a game. It pauses nothing but the player's input.
void drawPauseMenu(float uiScale);
// The compact page's rows are shorter and leave out "View".
void drawPlayersTab(float uiScale, bool compact);
void drawSettings(float uiScale);
void drawControlsHelp();
