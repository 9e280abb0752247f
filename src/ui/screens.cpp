#include "ui/screens.h"

// Not drawn yet: the scripts' GUI.
void drawScriptGui(float) {}
