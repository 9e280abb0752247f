#include "ui/hud_layout.h"

#include "session/session_state.h"
#include "ui/fitting_scale.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// In units of the interface scale.
constexpr float kEdge = 12.0f;   // from the window's edges
constexpr float kSpacing = 8.0f; // between two elements
constexpr float kHealthBarWidth = 240.0f;
// Narrower, the bar's track would be too short to read.
constexpr float kNarrowestHealthBar = 120.0f;
constexpr float kHealthBarHeight = 34.0f;
// Three 40-unit buttons 4 apart, with 6 units of padding around them.
constexpr float kDockWidth = 3 * 40.0f + 2 * 4.0f + 2 * 6.0f;
constexpr float kDockHeight = 40.0f + 2 * 6.0f;
constexpr float kSlot = 60.0f;
constexpr float kSlotGap = 8.0f;
constexpr float kSlotLift = 7.0f;
constexpr float kHotbarBottom = 16.0f;
constexpr size_t kMaxSlots = 10;
// A hotbar squeezed beside the chat keeps at least this part of its size;
// smaller slots would no longer show their names.
constexpr float kSmallestSlotScale = 0.5f;
// The player list: its width without statistic columns, and at its widest,
// three columns.
constexpr float kPlayerListBase = 210.0f;
constexpr float kWidestPlayerList = 3 * kPlayerListColumn + kPlayerListBase;
constexpr float kPlayerListBottom = 8.0f;

HotbarLayout hotbarAt(float left, float scale, size_t count, ImVec2 display, float u)
{
    HotbarLayout hotbar;
    if (count == 0)
        return hotbar;
    hotbar.slot = kSlot * scale;
    hotbar.gap = kSlotGap * scale;
    hotbar.lift = kSlotLift * scale;
    float width = static_cast<float>(count) * hotbar.slot + static_cast<float>(count - 1) * hotbar.gap;
    hotbar.rowTop = display.y - hotbar.slot - kHotbarBottom * u;
    hotbar.box = {{left, hotbar.rowTop - hotbar.lift}, {left + width, display.y - kHotbarBottom * u}};
    return hotbar;
}

// Units of slot scale the row of `count` slots takes.
float rowUnits(size_t count)
{
    return static_cast<float>(count) * kSlot + static_cast<float>(count - 1) * kSlotGap;
}

HudBox chatAt(ImVec2 display, float u)
{
    // Never wider than the window leaves it.
    float widest = std::max(display.x - 2 * kEdge * u, 1.0f);
    ImVec2 size {std::min(std::clamp(0.28f * display.x, 300.0f * u, 420.0f * u), widest),
                 std::clamp(0.30f * display.y, 180.0f * u, 280.0f * u)};
    float right = std::min(kEdge * u + size.x, display.x - kEdge * u);
    return {{kEdge * u, display.y - kEdge * u - size.y}, {right, display.y - kEdge * u}};
}

// `top`, moved down where needed so that a box in `columns`' columns starting
// there keeps clear of the health bar and the dock.
float belowTopRow(const HudLayout& layout, const HudBox& columns, float top, float u)
{
    for (const HudBox& above : {layout.healthBar, layout.dock})
        if (columns.overlapsColumns(above))
            top = std::max(top, above.max.y + kSpacing * u);
    return top;
}

void placeHotbarAndChat(HudLayout& layout, ImVec2 display, float u, size_t count)
{
    float scale = std::min(u, (display.x - 2 * kEdge * u) / rowUnits(count));
    float width = rowUnits(count) * scale;
    layout.hotbar = hotbarAt((display.x - width) * 0.5f, scale, count, display, u);
    // Closer than the spacing counts as touching.
    HudBox chatAndSpacing {{layout.chat.min.x - kSpacing * u, layout.chat.min.y - kSpacing * u},
                           {layout.chat.max.x + kSpacing * u, layout.chat.max.y + kSpacing * u}};
    if (!layout.hotbar.box.overlaps(chatAndSpacing))
        return;
    float besideLeft = layout.chat.max.x + kSpacing * u;
    float besideRoom = display.x - kEdge * u - besideLeft;
    if (width <= besideRoom) {
        // As near the centre as the chat lets it.
        layout.hotbar = hotbarAt(besideLeft, scale, count, display, u);
        return;
    }
    float besideScale = besideRoom / rowUnits(count);
    if (besideScale >= kSmallestSlotScale * u) {
        layout.hotbar = hotbarAt(besideLeft, besideScale, count, display, u);
        return;
    }
    float bottom = layout.hotbar.box.min.y - kSpacing * u;
    float top = belowTopRow(layout, layout.chat, bottom - layout.chat.height(), u);
    layout.chat.min.y = std::min(top, bottom);
    layout.chat.max.y = bottom;
}

// Where the overlay first opens, and whether that area is free.
std::pair<HudBox, bool> debugOverlayAt(const HudLayout& layout, ImVec2 display, float u)
{
    // Left of the dock and of the widest player list, between the health
    // bar and the chat.
    float left = kEdge * u;
    float top = layout.healthBar.max.y + kSpacing * u;
    float widestListLeft = display.x - kEdge * u - kWidestPlayerList * u;
    float right = std::min(layout.dock.min.x, widestListLeft) - kSpacing * u;
    float bottom = layout.chat.min.y - kSpacing * u;
    // On a display too small for a free area, the overlay at least fits the
    // window; it can be moved and resized from there.
    bool free = true;
    if (right - left < 200.0f * u) {
        top = std::max(top, layout.dock.max.y + kSpacing * u);
        right = display.x - kEdge * u;
        free = false;
    }
    if (bottom - top < 120.0f * u) {
        bottom = display.y - kEdge * u;
        free = false;
    }
    return {{{left, top}, {right, bottom}}, free};
}

} // namespace

float hudScale(ImVec2 display, float uiScale)
{
    return fittingScaleFor(kHudRoom, display, uiScale);
}

HudLayout layoutHud(ImVec2 display, float u, size_t toolCount)
{
    HudLayout layout;
    // As wide as it is, unless that leaves the dock no room beside it.
    float besideDock = display.x - (2 * kEdge + kSpacing + kDockWidth) * u;
    float healthWidth = std::clamp(besideDock, kNarrowestHealthBar * u, kHealthBarWidth * u);
    layout.healthBar = {{kEdge * u, kEdge * u}, {kEdge * u + healthWidth, (kEdge + kHealthBarHeight) * u}};
    // Centred, unless that would reach the health bar; shrunk where even
    // beside it the dock would run off the window.
    float besideHealthBar = layout.healthBar.max.x + kSpacing * u;
    float dockLeft = std::max((display.x - kDockWidth * u) * 0.5f, besideHealthBar);
    // Half size at the least: smaller buttons could not be hit.
    layout.dockScale = std::clamp((display.x - kEdge * u - dockLeft) / kDockWidth, 0.5f * u, u);
    layout.dock = {{dockLeft, kEdge * u},
                   {dockLeft + kDockWidth * layout.dockScale, kEdge * u + kDockHeight * layout.dockScale}};
    layout.chat = chatAt(display, u);
    placeHotbarAndChat(layout, display, u, std::min(toolCount, kMaxSlots));
    std::tie(layout.debugOverlay, layout.debugOverlayFree) = debugOverlayAt(layout, display, u);
    return layout;
}

HudLayout currentHudLayout(float uiScale)
{
    return layoutHud(ImGui::GetIO().DisplaySize, uiScale, sessionState.game.toolSlots.size());
}

float playerListWidth(size_t columns, float u)
{
    return (static_cast<float>(columns) * kPlayerListColumn + kPlayerListBase) * u;
}

float playerListHeight(size_t rows, float u)
{
    return (static_cast<float>(rows) * kPlayerListRow + kPlayerListHeader + kPlayerListBottom) * u;
}

namespace {

PlayerListPlace placeWithColumns(const HudLayout& layout, ImVec2 display, float u, size_t columns)
{
    PlayerListPlace place;
    place.columns = columns;
    place.width = playerListWidth(columns, u);
    place.position = {display.x - kEdge * u - place.width, kEdge * u};
    if (place.position.x < kEdge * u)
        return place;
    HudBox span {{place.position.x - kSpacing * u, 0.0f}, {display.x, display.y}};
    float top = belowTopRow(layout, span, kEdge * u, u);
    float bottom = display.y - kEdge * u;
    for (const HudBox& below : {layout.chat, layout.hotbar.box})
        if (below.width() > 0.0f && span.overlapsColumns(below))
            bottom = std::min(bottom, below.min.y - kSpacing * u);
    place.position.y = top;

    // At most the rows that fill half the display, and never fewer than two
    // there; at most the rows that fit above what lies below.
    float byHalf = std::max(2.0f, std::floor((display.y / 2 - kPlayerListHeader * u) / (kPlayerListRow * u)));
    float byRoom = std::floor((bottom - top - (kPlayerListHeader + kPlayerListBottom) * u) / (kPlayerListRow * u));
    place.maxRows = static_cast<size_t>(std::max(0.0f, std::min(byHalf, byRoom)));
    return place;
}

} // namespace

PlayerListPlace placePlayerList(const HudLayout& layout, ImVec2 display, float u, size_t columns, size_t rows)
{
    PlayerListPlace best = placeWithColumns(layout, display, u, columns);
    for (size_t fewer = columns; fewer-- > 0 && best.maxRows < rows;) {
        PlayerListPlace narrower = placeWithColumns(layout, display, u, fewer);
        if (std::min(narrower.maxRows, rows) > std::min(best.maxRows, rows))
            best = narrower;
    }
    return best;
}
