#include "ui/screens.h"

// The screens and HUD are not drawn yet: the client shows the world and the
// sky with no interface on top.
void drawSignInScreen(float) {}
void drawPasswordLogin(float) {}
void drawPlayMenu(float) {}
void drawGameHud(float) {}
