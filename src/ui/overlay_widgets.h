#pragma once

#include <imgui.h>
#include <string>

// The few theme colours and widgets that the pause menu, the player list, the
// name tags and the player card draw with. They follow the shared theme's
// look and will give way to its widgets once both live in one place.
namespace overlay {

inline const ImVec4 kWhite {1.0f, 1.0f, 1.0f, 1.0f};
inline const ImVec4 kMuted {0.78f, 0.84f, 0.94f, 0.60f};
inline const ImVec4 kDarkOnAccent {0.03f, 0.10f, 0.09f, 1.0f};
inline const ImVec4 kAccent {0.22f, 0.86f, 0.68f, 1.0f};
inline const ImVec4 kDanger {0.95f, 0.30f, 0.37f, 1.0f};
inline const ImVec4 kGhost {1.0f, 1.0f, 1.0f, 0.08f};
inline const ImVec4 kCard {0.055f, 0.075f, 0.115f, 0.78f};
inline const ImVec4 kWindow {0.065f, 0.085f, 0.125f, 0.98f};
inline const ImVec4 kSidebar {0.045f, 0.06f, 0.092f, 1.0f};
inline const ImVec4 kBorder {1.0f, 1.0f, 1.0f, 0.07f};

// The bold interface font once one is installed; the current font until then.
extern ImFont* boldFont;
ImFont* boldOrCurrentFont();

// Pushes a font (the current one when null) drawn at `size` pixels times the
// interface's global font scale, for the lifetime of the object.
class FontAtSize {
public:
    FontAtSize(ImFont* font, float size);
    ~FontAtSize();
    FontAtSize(const FontAtSize&) = delete;
    FontAtSize& operator=(const FontAtSize&) = delete;
};

// A value kept per item (last item id + slot) that eases towards 1 while
// `active`, else 0; a new item starts at its target.
float animatedValue(bool active, float speed, int slot);
// The same name always gets the same pastel colour (FNV-1a hue).
ImU32 colorFromName(const std::string& name);
ImVec4 colorFromNameVec(const std::string& name);

// A borderless window over the whole display. The alpha stays pushed: the
// caller ends the window and pops one style value.
bool beginFullscreenWindow(const char* id, bool acceptMouse, float alpha);
void dimBackground(float alpha);
void beginCenteredCard(const char* id, ImVec2 size, float yOffset, float uiScale);
void centeredText(const char* text, bool bold, float size);
void drawCardBackground(ImDrawList* drawList, ImVec2 min, ImVec2 max, float rounding, float alpha);
bool colorButton(const char* label, ImVec2 size, ImVec4 color);
bool sidebarButton(const char* label, bool selected, ImVec4 color, float uiScale);
float settingsRowLabel(const char* label, const char* keyHint, float rightWidth, float controlHeight);
bool toggleSwitch(const char* id, bool* value, float uiScale);

} // namespace overlay
