#include "ui/screens.h"

// Not drawn yet: the debug overlay, the name tags, the scripts' GUI, the
// player list, the pause menu and the player card.
void drawDebugOverlay() {}
void drawNameTags(const glm::mat4&, const glm::mat4&, float) {}
void drawScriptGui(float) {}
void drawPlayerList(float) {}
void drawPauseMenu(float) {}
void drawPlayerCard(float) {}
