#include "session/script_input.h"

void reportScriptKeys(bool) {}

bool clickScriptGui(glm::vec2, glm::vec2)
{
    return false;
}

void reportScriptMouseClick(bool) {}
