#include "script/key_bindings.h"

#include "script/enums.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace {

std::vector<KeyBinding> buildKeyTable()
{
    static const char* const digitNames[] = {"Zero", "One", "Two", "Three", "Four",
                                             "Five", "Six", "Seven", "Eight", "Nine"};
    std::vector<KeyBinding> table;
    for (int letter = 0; letter < 26; ++letter)
        table.push_back({GLFW_KEY_A + letter, keyCodeFromName(std::string(1, char('A' + letter)))});
    for (int digit = 0; digit < 10; ++digit)
        table.push_back({GLFW_KEY_0 + digit, keyCodeFromName(digitNames[digit])});
    const std::pair<int, const char*> named[] = {
        {GLFW_KEY_SPACE, "Space"},
        {GLFW_KEY_ENTER, "Return"},
        {GLFW_KEY_TAB, "Tab"},
        {GLFW_KEY_BACKSPACE, "Backspace"},
        {GLFW_KEY_ESCAPE, "Escape"},
        {GLFW_KEY_LEFT_SHIFT, "LeftShift"},
        {GLFW_KEY_RIGHT_SHIFT, "RightShift"},
        {GLFW_KEY_LEFT_CONTROL, "LeftControl"},
        {GLFW_KEY_RIGHT_CONTROL, "RightControl"},
        {GLFW_KEY_LEFT_ALT, "LeftAlt"},
        {GLFW_KEY_RIGHT_ALT, "RightAlt"},
        {GLFW_KEY_UP, "Up"},
        {GLFW_KEY_DOWN, "Down"},
        {GLFW_KEY_LEFT, "Left"},
        {GLFW_KEY_RIGHT, "Right"},
    };
    for (const auto& [key, name] : named)
        table.push_back({key, keyCodeFromName(name)});
    return table;
}

} // namespace

const std::vector<KeyBinding>& keyBindingTable()
{
    static const std::vector<KeyBinding> table = buildKeyTable();
    return table;
}

bool isScriptKeyDown(int keyCode)
{
    if (!ImGui::GetCurrentContext())
        return false;
    for (const KeyBinding& binding : keyBindingTable())
        if (binding.keyCode == keyCode)
            return ImGui::IsKeyDown(binding.imguiKey);
    return false;
}
