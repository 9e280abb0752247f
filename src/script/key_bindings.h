#pragma once

#include <vector>

// One key the game input reports to scripts: the interface library's key
// index (the windowing library's key code, which is how this interface
// library's input back end indexes keys) and the script KeyCode item.
struct KeyBinding {
    int imguiKey;
    int keyCode;
};

// The 51 keys scripts can see, built once.
const std::vector<KeyBinding>& keyBindingTable();

// Whether the interface library reports the key of that KeyCode held; false
// for a KeyCode without a key or without an interface frame.
bool isScriptKeyDown(int keyCode);
