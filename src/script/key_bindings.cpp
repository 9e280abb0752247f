/*
 * Builds, on first use, a table that pairs interface-library keys with script KeyCode values (26
 * letters, 10 digits, 15 named keys) and answers "is this KeyCode held" by scanning it.
 * keyBindingTable keeps the table in a function-local static, so the language initializes it once
 * and later calls reuse it. isScriptKeyDown is the only reader shown here and asks the library for
 * the live key state.
 */
#include "script/key_bindings.h"

#include "script/enums.h"

#include <utility>

namespace {

std::vector<KeyBinding> buildKeyTable()
{
    static const char* const digitNames[] = {"Zero", "One", "Two", "Three", "Four",
                                             "Five", "Six", "Seven", "Eight", "Nine"};
    std::vector<KeyBinding> table;
    // The library numbers its letter and digit keys in order.
    for (int letter = 0; letter < 26; ++letter) {
        // Relies on ImGuiKey_A through ImGuiKey_Z being consecutive, so letter 2 gives ImGuiKey_C.
        ImGuiKey key = static_cast<ImGuiKey>(ImGuiKey_A + letter);
        // The KeyCode name of a letter key is the single capital letter, such as "C".
        table.push_back({key, keyCodeFromName(std::string(1, char('A' + letter)))});
    }
    for (int digit = 0; digit < 10; ++digit)
        table.push_back({static_cast<ImGuiKey>(ImGuiKey_0 + digit), keyCodeFromName(digitNames[digit])});
    const std::pair<ImGuiKey, const char*> named[] = {
        {ImGuiKey_Space, "Space"},
        {ImGuiKey_Enter, "Return"},
        {ImGuiKey_Tab, "Tab"},
        {ImGuiKey_Backspace, "Backspace"},
        {ImGuiKey_Escape, "Escape"},
        {ImGuiKey_LeftShift, "LeftShift"},
        {ImGuiKey_RightShift, "RightShift"},
        {ImGuiKey_LeftCtrl, "LeftControl"},
        {ImGuiKey_RightCtrl, "RightControl"},
        {ImGuiKey_LeftAlt, "LeftAlt"},
        {ImGuiKey_RightAlt, "RightAlt"},
        {ImGuiKey_UpArrow, "Up"},
        {ImGuiKey_DownArrow, "Down"},
        {ImGuiKey_LeftArrow, "Left"},
        {ImGuiKey_RightArrow, "Right"},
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
    // Without a current library context there is no key state to ask, so every key reads as not
    // held.
    if (!ImGui::GetCurrentContext())
        return false;
    // The scan stops at the first binding with this KeyCode; a code with no binding falls through
    // to false.
    for (const KeyBinding& binding : keyBindingTable())
        if (binding.keyCode == keyCode)
            return ImGui::IsKeyDown(binding.imguiKey);
    return false;
}
