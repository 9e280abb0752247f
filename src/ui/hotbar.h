#pragma once

struct ToolSlot;

// The tool slots along the bottom edge (at most ten), selected by click or
// by the keys 1 to 9 and 0.
void drawHotbar(float uiScale);
// Asks the server to equip the slot's tool; nothing while not connected.
void sendEquipTool(const ToolSlot& slot);
