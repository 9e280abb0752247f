/*
 * Maps interface-library keys to script keys and answers the runtime's key queries from that
 * mapping. The table is built on the first call to keyBindingTable and reused after that.
 * isScriptKeyDown searches the table for the KeyCode and asks ImGui about the matching key.
 */
#include "session/key_bindings.h"

namespace {

ScriptKey scriptKeyAfter(ScriptKey first, int offset)
{
    // The key is found by counting from first. For example, A with offset 2 gives the third letter
    // key. This works only while ScriptKey keeps those keys in a contiguous run.
    return static_cast<ScriptKey>(static_cast<int>(first) + offset);
}

std::vector<KeyBinding> buildKeyTable()
{
    std::vector<KeyBinding> table;
    // Both tables number their letter and digit keys in order.
    for (int letter = 0; letter < 26; ++letter)
        table.push_back({static_cast<ImGuiKey>(ImGuiKey_A + letter), scriptKeyAfter(ScriptKey::A, letter)});
    for (int digit = 0; digit < 10; ++digit)
        table.push_back({static_cast<ImGuiKey>(ImGuiKey_0 + digit), scriptKeyAfter(ScriptKey::Zero, digit)});
    const KeyBinding named[] = {
        {ImGuiKey_Space, ScriptKey::Space},
        {ImGuiKey_Enter, ScriptKey::Return},
        {ImGuiKey_Tab, ScriptKey::Tab},
        {ImGuiKey_Backspace, ScriptKey::Backspace},
        {ImGuiKey_Escape, ScriptKey::Escape},
        {ImGuiKey_LeftShift, ScriptKey::LeftShift},
        {ImGuiKey_RightShift, ScriptKey::RightShift},
        {ImGuiKey_LeftCtrl, ScriptKey::LeftControl},
        {ImGuiKey_RightCtrl, ScriptKey::RightControl},
        {ImGuiKey_LeftAlt, ScriptKey::LeftAlt},
        {ImGuiKey_RightAlt, ScriptKey::RightAlt},
        {ImGuiKey_UpArrow, ScriptKey::Up},
        {ImGuiKey_DownArrow, ScriptKey::Down},
        {ImGuiKey_LeftArrow, ScriptKey::Left},
        {ImGuiKey_RightArrow, ScriptKey::Right},
    };
    table.insert(table.end(), std::begin(named), std::end(named));
    return table;
}

} // namespace

const std::vector<KeyBinding>& keyBindingTable()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // safe even if two threads call at the same moment.
    static const std::vector<KeyBinding> table = buildKeyTable();
    return table;
}

bool isScriptKeyDown(int keyCode)
{
    if (!ImGui::GetCurrentContext())
        return false;
    // The search is linear over the 51 entries and stops at the first binding whose KeyCode
    // matches.
    for (const KeyBinding& binding : keyBindingTable())
        if (static_cast<int>(binding.key) == keyCode)
            return ImGui::IsKeyDown(binding.imguiKey);
    return false;
}
