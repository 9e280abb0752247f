/*
 * Passes the frame's game input to the client script runtime. Key edges of the script key table
 * and left clicks become input events, and a GUI click is offered to the runtime. Every call does
 * nothing, or returns false, while sessionState.game.scriptRuntime is empty.
 */
#include "session/script_input.h"

#include "script/enums.h"
#include "script/key_bindings.h"
#include "session/client_scripts.h"
#include "session/session_state.h"
#include "ui/key_edges.h"


namespace {

int keyboardInputType()
{
    // Resolved by name on the first call only; later calls reuse the stored value.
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
    if (!sessionState.game.scriptRuntime)
        return;
    // Table order; a key's own presses and releases keep the order they
    // came in, so a tap within one frame begins and then ends.
    for (const KeyBinding& binding : keyBindingTable()) {
        for (const KeyEdge& edge : frameKeyEdges()) {
            if (edge.key == binding.imguiKey)
                sessionState.game.scriptRuntime->inputEvent(edge.pressed, binding.keyCode, keyboardInputType(),
                                                            gameProcessed);
        }
    }
}

bool clickScriptGui(glm::vec2 point, glm::vec2 screenSize)
{
    // False when no runtime exists; guiClick is not called then.
    return sessionState.game.scriptRuntime && sessionState.game.scriptRuntime->guiClick(point, screenSize);
}

void reportScriptMouseClick(bool gameProcessed)
{
    // Always reported as a press with key code 0; no release event is sent.
    if (sessionState.game.scriptRuntime)
        sessionState.game.scriptRuntime->inputEvent(true, 0, mouseButton1InputType(), gameProcessed);
}
