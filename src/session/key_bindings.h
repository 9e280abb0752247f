#pragma once

#include "script/script_keys.h"

#include <imgui.h>
#include <vector>

// One key the game input reports to scripts: the interface library's named
// key and the script key it stands for.
struct KeyBinding {
    ImGuiKey imguiKey;
    ScriptKey key;
};

// The 51 keys scripts can see, in KeyCode order, built once.
const std::vector<KeyBinding>& keyBindingTable();

// The runtime's isKeyDown slot: whether the interface library reports the key
// of that KeyCode held; false for a KeyCode without a key or without an
// interface frame.
bool isScriptKeyDown(int keyCode);
