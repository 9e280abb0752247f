#pragma once

#include <imgui.h>
#include <vector>

// One key the game input reports to scripts: the interface library's named
// key and the script KeyCode item.
struct KeyBinding {
    ImGuiKey imguiKey;
    int keyCode;
};

// The 51 keys scripts can see, built once.
const std::vector<KeyBinding>& keyBindingTable();

// Whether the interface library reports the key of that KeyCode held; false
// for a KeyCode without a key or without an interface frame.
bool isScriptKeyDown(int keyCode);
