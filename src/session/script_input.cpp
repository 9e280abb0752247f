#include "session/script_input.h"

#include "script/client/client_scripts.h"
#include "script/client/key_bindings.h"
#include "script/enums.h"
#include "ui/key_edges.h"


namespace {

int keyboardInputType()
{
    static const int type = userInputTypeFromName("Keyboard");
    return type;
}

int mouseButton1InputType()
{
    static const int type = userInputTypeFromName("MouseButton1");
    return type;
}

}

void reportScriptKeys(bool gameProcessed)
{
    if (!scriptRuntime)
        return;
    // Table order; a key's own presses and releases keep the order they
    // came in, so a tap within one frame begins and then ends.
    for (const KeyBinding& binding : keyBindingTable()) {
        for (const KeyEdge& edge : frameKeyEdges()) {
            if (edge.key == binding.imguiKey)
                scriptRuntime->inputEvent(edge.pressed, static_cast<int>(binding.key), keyboardInputType(), gameProcessed);
        }
    }
}

bool clickScriptGui(glm::vec2 point, glm::vec2 screenSize)
{
    return scriptRuntime && scriptRuntime->guiClick(point, screenSize);
}

void reportScriptMouseClick(bool gameProcessed)
{
    if (scriptRuntime)
        scriptRuntime->inputEvent(true, 0, mouseButton1InputType(), gameProcessed);
}
