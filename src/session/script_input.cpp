#include "session/script_input.h"

#include "script/client_scripts.h"
#include "script/enums.h"
#include "script/key_bindings.h"

#include <imgui.h>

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
    for (const KeyBinding& binding : keyBindingTable()) {
        if (ImGui::IsKeyPressed(binding.imguiKey, false))
            scriptRuntime->inputEvent(true, binding.keyCode, keyboardInputType(), gameProcessed);
        if (ImGui::IsKeyReleased(binding.imguiKey))
            scriptRuntime->inputEvent(false, binding.keyCode, keyboardInputType(), gameProcessed);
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
