#pragma once

#include <cstddef>
#include <imgui.h>

// Where the in-game interface's fixed elements go on a display. Each keeps
// its own corner at its own size while there is room; where two would
// overlap, the one placed later gives way, so that no element covers
// another's controls at any window size or interface scale:
//   - the health bar keeps the top-left corner, and the dock the top
//     edge's middle unless it would reach the health bar; a window too
//     narrow for both makes the health bar narrower first, then the dock
//     smaller, to the room left beside the health bar;
//   - the hotbar is centred on the bottom edge, its slots shrunk only when
//     the row is wider than the window;
//   - the chat keeps the bottom-left corner. A hotbar that would reach into
//     it moves right of it, or shrinks to fit beside it; only when even small
//     slots do not fit there does the chat move up above the hotbar;
//   - the player list keeps the top-right corner, drops below the dock when
//     it would reach under it, and shows no more rows than fit above the
//     elements below it. Where its statistic columns leave it no room for
//     a player row, it drops them, the last first; where even without them
//     there is no room for one row, it is not shown. A hidden chat leaves
//     its room to the list;
//   - the debug overlay first opens in the free space between the health
//     bar, the dock, the player list and the chat, and goes back there
//     when a place kept from a different window size would cover them.

struct HudBox {
    ImVec2 min {0.0f, 0.0f};
    ImVec2 max {0.0f, 0.0f};

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    // Shared area, not just a shared edge.
    bool overlaps(const HudBox& other) const
    {
        return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
    }
    bool overlapsColumns(const HudBox& other) const { return min.x < other.max.x && other.min.x < max.x; }
    bool inside(ImVec2 display) const
    {
        return min.x >= 0.0f && min.y >= 0.0f && max.x <= display.x && max.y <= display.y;
    }
};

struct HotbarLayout {
    HudBox box;        // the window: the slots and the lift above them
    float slot = 0.0f; // a slot square's side
    float gap = 0.0f;
    float lift = 0.0f; // how far an equipped slot rises
    float rowTop = 0.0f;
};

struct HudLayout {
    HudBox healthBar;
    HudBox dock;
    float dockScale = 1.0f; // the interface scale, or less where the dock has to shrink
    HotbarLayout hotbar; // empty with no tools
    HudBox chat;
    HudBox debugOverlay; // the overlay's first position and size
    // Whether that area is clear of the other elements; a window too
    // small for one has the overlay open over them, inside the window.
    bool debugOverlayFree = true;
};

// The HUD's elements need this much of the display, in units, at their
// scale: a smaller window draws them smaller (FittingScale), down to scale
// 1, at which they are laid out to fit a window of 320 x 240.
constexpr ImVec2 kHudRoom {320.0f, 240.0f};
// The scale the HUD is drawn at on `display`.
float hudScale(ImVec2 display, float uiScale);

// The layout for `toolCount` tools (only the first ten are shown), at the
// scale the HUD is drawn at.
HudLayout layoutHud(ImVec2 display, float hudScale, size_t toolCount);
// The same for the current display and tools.
HudLayout currentHudLayout(float hudScale);

// The list's header, each row and each statistic column, in units; the
// list draws itself by them.
constexpr float kPlayerListHeader = 38.0f;
constexpr float kPlayerListRow = 30.0f;
constexpr float kPlayerListColumn = 64.0f;

// The player list's card in the top-right corner below whatever it would
// cover: how many of its `columns` statistic columns it keeps, and the most
// rows it can show there (none: the list is not shown). Of the column
// counts that show the most of its `rows`, the one with the most columns.
struct PlayerListPlace {
    ImVec2 position;
    float width = 0.0f;
    size_t columns = 0;
    size_t maxRows = 0;
};
PlayerListPlace placePlayerList(const HudLayout& layout, ImVec2 display, float uiScale, size_t columns,
                                size_t rows);
// The card's size for `columns` statistic columns and `rows` rows.
float playerListWidth(size_t columns, float uiScale);
float playerListHeight(size_t rows, float uiScale);
