/*
 * Builds and draws the in-game player list. Ids come local player first, are grouped under team
 * headers when any player has a team, and are then cut to the rows the layout has room for.
 * drawPlayerList asks placePlayerList for a place from the column count and the uncut row count,
 * headers included. It then trims the columns and rows to that place and draws a header with the
 * player count and column names above one line per row. Statistic columns come from the first
 * listed player that has statistics, and each row looks its own values up by key. Clicking a
 * player row opens that player's card.
 */
#include "ui/player_list.h"

#include "localisation/localisation.h"
#include "session/local_player_name.h"
#include "session/player_card.h"
#include "session/session_state.h"
#include "ui/fitted_text.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "ui/name_colour.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// playerListColumns stops adding statistic keys once it has this many.
constexpr size_t kMaxColumns = 3;
// Kept free between two statistic columns, in units.
constexpr float kColumnGap = 6.0f;

// Team colours are drawn opaque: the team's own alpha is replaced by 1.
ImVec4 teamColor(const TeamInfo& team)
{
    return ImVec4(team.color.x, team.color.y, team.color.z, 1.0f);
}

// With no teamed player the rows are just the ids in order, with no headers. Otherwise each team
// gets a header row (playerId -1, label the team name) followed by its members, teams sorted by
// name through the map. Players without a team come last under a Neutral header, which keeps the
// row type's default colour. A non-empty label is what cutRows and the drawing use to tell a
// header from a player.
std::vector<PlayerListRow> groupedRows(const std::vector<int>& ids)
{
    std::vector<PlayerListRow> rows;
    bool anyTeam =
        std::any_of(ids.begin(), ids.end(), [](int id) { return sessionState.game.teamsByPlayer.count(id) > 0; });
    if (!anyTeam) {
        for (int id : ids)
            rows.push_back(PlayerListRow {id});
        return rows;
    }
    // Sorted by name; the colour is that of the last listed member's team.
    std::map<std::string, ImVec4> teams;
    for (int id : ids) {
        auto team = sessionState.game.teamsByPlayer.find(id);
        if (team != sessionState.game.teamsByPlayer.end())
            teams[team->second.name] = teamColor(team->second);
    }
    // Each team scans all ids again, so members keep the local-first list order and the local
    // player heads its own team.
    for (const auto& [name, color] : teams) {
        rows.push_back(PlayerListRow {-1, name, color});
        for (int id : ids) {
            auto team = sessionState.game.teamsByPlayer.find(id);
            if (team != sessionState.game.teamsByPlayer.end() && team->second.name == name)
                rows.push_back(PlayerListRow {id});
        }
    }
    // Players with no team entry keep the same list order.
    std::vector<PlayerListRow> neutral;
    for (int id : ids)
        if (!sessionState.game.teamsByPlayer.count(id))
            neutral.push_back(PlayerListRow {id});
    if (!neutral.empty()) {
        // Untranslated, like the team names above it.
        rows.push_back(PlayerListRow {-1, "Neutral"});
        rows.insert(rows.end(), neutral.begin(), neutral.end());
    }
    return rows;
}

// Scans from the back, so when a key appears more than once the last entry's value wins; a key the
// player lacks shows as "-".
std::string statValue(const std::vector<PlayerStat>& stats, const std::string& key)
{
    for (auto stat = stats.rbegin(); stat != stats.rend(); ++stat)
        if (stat->key == key)
            return stat->value;
    return "-";
}

// A text the game names (a team, a statistic's key or value) fitted to the
// room from `left` to `right` on the line whose top is `y`, from its left
// or right-aligned: smaller, or cut short, as every fitted text.
void fittedAt(ImDrawList* drawList, ImFont* font, float size, float left, float right, float y, ImU32 color,
    const std::string& text, bool rightAligned)
{
    // When right lies left of left, the room is taken as zero width.
    FittedText fitted = fitText(font, size, text, std::max(right - left, 0.0f));
    // A text shrunk by fitText is centred in the line's height: with size 15 and a fitted size of
    // 12 it starts 1.5 below y.
    ImVec2 position(rightAligned ? right - fitted.extent.x : left, y + (size - fitted.size) / 2);
    drawList->AddText(font, fitted.size, position, color, fitted.text.c_str(), fitted.text.c_str() + fitted.text.size());
    // notePlacedText gets both the text's own box and the room from left to right it was fitted
    // into.
    notePlacedText(fitted.text, position, fitted.extent, ImVec2(left, y), ImVec2(right, y + size));
}

// `rows` (grouped) cut to at most maxRows rows.
std::vector<PlayerListRow> cutRows(std::vector<PlayerListRow> rows, size_t maxRows)
{
    if (rows.size() <= maxRows)
        return rows;
    // With maxRows zero nothing is returned, not even the local player.
    if (maxRows == 0)
        return {};
    const int local = sessionState.connection.localPlayerId;
    // Player rows are told from team headers and the overflow line by their empty label.
    auto isPlayer = [](const PlayerListRow& row) { return row.label.empty(); };
    auto isLocal = [&](const PlayerListRow& row) { return isPlayer(row) && row.playerId == local; };
    auto localRow = std::find_if(rows.begin(), rows.end(), isLocal);
    // One row is held back for the "+N more" line; rows.size() > maxRows here, so kept is always
    // within rows.
    const long kept = static_cast<long>(maxRows - 1);
    // A cut list keeps the local player: its team comes first when the
    // cut would leave it out.
    if (localRow - rows.begin() >= kept) {
        // Walking back from the local row to the first non-player finds its team's header; base()
        // points just past it, and the decrement takes the header in. In an ungrouped list nothing
        // is found, base() is begin and no header is taken.
        auto groupStart = std::find_if_not(std::make_reverse_iterator(localRow), rows.rend(), isPlayer).base();
        if (groupStart != rows.begin())
            --groupStart;
        auto groupEnd = std::find_if_not(localRow, rows.end(), isPlayer);
        // Example with maxRows 4 (kept 3): rows [A, a1, a2, B, local, b2] put local at index 4. B,
        // local and b2 rotate to the front, shown becomes [B, local, b2], and the two hidden A
        // players give "+2 more" as the fourth row.
        std::rotate(rows.begin(), groupStart, groupEnd);
    }
    std::vector<PlayerListRow> shown(rows.begin(), rows.begin() + kept);
    // Never a team header alone: the local player takes its place. A list
    // of one row is the local player's alone; the header's count still
    // says how many there are.
    if (std::none_of(shown.begin(), shown.end(), isPlayer))
        shown = {*std::find_if(rows.begin(), rows.end(), isLocal)};
    // Only players are counted, so headers left out do not add to "+N more".
    long hidden = std::count_if(rows.begin(), rows.end(), isPlayer) - std::count_if(shown.begin(), shown.end(), isPlayer);
    // With maxRows 1 the lone local row fills the list and no overflow line follows; otherwise
    // shown has at most maxRows - 1 rows and the line fits.
    if (hidden > 0 && shown.size() < maxRows) {
        PlayerListRow overflow;
        overflow.label = "+" + std::to_string(hidden) + translate(" more");
        overflow.isOverflow = true;
        shown.push_back(overflow);
    }
    return shown;
}

} // namespace

// The local id is skipped while walking the player list, so it appears once, first, wherever the
// list places it.
std::vector<int> playerListIds()
{
    std::vector<int> ids {sessionState.connection.localPlayerId};
    for (const PlayerListEntry& entry : sessionState.connection.playerList)
        if (entry.playerId != sessionState.connection.localPlayerId)
            ids.push_back(entry.playerId);
    return ids;
}

// Columns are the keys of the first player, in ids order, whose statistics are non-empty, in that
// player's order and cut at kMaxColumns. Other players' keys never add columns; with no statistics
// anywhere there are none.
std::vector<std::string> playerListColumns()
{
    std::vector<std::string> columns;
    for (int id : playerListIds()) {
        auto stats = sessionState.game.playerStats.find(id);
        if (stats == sessionState.game.playerStats.end() || stats->second.empty())
            continue;
        for (const PlayerStat& stat : stats->second) {
            if (columns.size() == kMaxColumns)
                break;
            columns.push_back(stat.key);
        }
        break;
    }
    return columns;
}

// The same grouping and cut drawPlayerList applies, for a given number of rows.
std::vector<PlayerListRow> playerListRows(size_t maxRows)
{
    return cutRows(groupedRows(playerListIds()), maxRows);
}

void drawPlayerList(float uiScale)
{
    const float u = uiScale;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float fontScale = ImGui::GetStyle().FontScaleMain;
    std::vector<std::string> columns = playerListColumns();
    const std::vector<int> ids = playerListIds();
    std::vector<PlayerListRow> grouped = groupedRows(ids);
    // A hidden chat leaves its corner's room to the list: in a small window
    // that is where the list finds room at all.
    HudLayout layout = currentHudLayout(u);
    if (!interfaceState.chatVisible)
        layout.chat = HudBox {};
    // The place is chosen from the uncut row count, headers included; rows and columns are cut to
    // it afterwards.
    PlayerListPlace place = placePlayerList(layout, display, u, columns.size(), grouped.size());
    // No room for even one player: the list is not shown.
    if (place.maxRows == 0)
        return;
    // Drops the columns the place has no width for, later keys first.
    columns.resize(place.columns);
    const float columnsWidth = static_cast<float>(columns.size()) * kPlayerListColumn * u;
    const float width = place.width;
    std::vector<PlayerListRow> rows = cutRows(std::move(grouped), place.maxRows);
    // Height follows the rows actually kept, the overflow line included.
    const float height = playerListHeight(rows.size(), u);

    ImGui::SetNextWindowPos(place.position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    // Zero padding is pushed before Begin, which reads it, and popped right after.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
        | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground
        | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    bool open = ImGui::Begin("PlayerList", nullptr, flags);
    ImGui::PopStyleVar();
    // End must follow Begin even when Begin returns false.
    if (!open) {
        ImGui::End();
        return;
    }
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();
    const float x = origin.x;
    const float y = origin.y;
    drawCardBackground(drawList, origin, ImVec2(x + width, y + height), 14 * u, 1.0f);

    // Falls back to the default font when no bold font is loaded.
    ImFont* bold = (interfaceState.boldFont ? interfaceState.boldFont : ImGui::GetFont());
    ImFont* regular = ImGui::GetFont();
    const ImU32 white = ImGui::GetColorU32(palette::white);
    const ImU32 muted = ImGui::GetColorU32(palette::muted);

    // Header: title, count pill, column names, rule.
    {
        const float size = 15 * fontScale;
        const float textY = y + (kPlayerListHeader * u - size) / 2;
        // The list's title stays in English in every language.
        const std::string title = "Players";
        const ImVec2 titlePos(x + 14 * u, textY);
        const ImVec2 titleSize = bold->CalcTextSizeA(size, FLT_MAX, 0.0f, title.c_str());
        drawList->AddText(bold, size, titlePos, white, title.c_str());
        notePlacedText(title, titlePos, titleSize, ImVec2(x, y), ImVec2(x + width, y + kPlayerListHeader * u));
        // The count is of every player, including those the cut leaves out.
        std::string count = std::to_string(ids.size());
        ImVec2 countSize = bold->CalcTextSizeA(size, FLT_MAX, 0.0f, count.c_str());
        // The pill starts 8 units after the title and is the count's width plus 7 units on each
        // side. Its radius is half its height, so its ends are round.
        float pillX = titlePos.x + titleSize.x + 8 * u;
        ImVec2 pillMax(pillX + countSize.x + 14 * u, textY + countSize.y);
        drawList->AddRectFilled(ImVec2(pillX, textY), pillMax, ImGui::GetColorU32(palette::accent), countSize.y / 2);
        drawList->AddText(bold, size, ImVec2(pillX + 7 * u, textY), ImGui::GetColorU32(palette::darkOnAccent),
            count.c_str());

        const float columnSize = 13 * fontScale;
        for (size_t j = 0; j < columns.size(); ++j) {
            // Columns are laid out from the right edge: with three columns, column 0's right edge
            // is two column widths left of the last one's. Each column's room starts kColumnGap in
            // from its left, keeping neighbours apart, and its text is right-aligned.
            float right = x + width - 14 * u - static_cast<float>(columns.size() - 1 - j) * kPlayerListColumn * u;
            fittedAt(drawList, regular, columnSize, right - kPlayerListColumn * u + kColumnGap * u, right,
                y + (kPlayerListHeader * u - columnSize) / 2, muted, columns[j], true);
        }
        drawList->AddLine(ImVec2(x + 14 * u, y + kPlayerListHeader * u), ImVec2(x + width - 14 * u, y + kPlayerListHeader * u),
            ImGui::GetColorU32(palette::border), 1.0f);
    }

    // Left edge of the statistic block; names and the "You" tag stay left of it.
    const float statsLeft = x + width - 14 * u - columnsWidth;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlayerListRow& row = rows[i];
        // Rows start 4 units under the header rule, one row height apart.
        const float rowY = y + kPlayerListHeader * u + 4 * u + static_cast<float>(i) * kPlayerListRow * u;
        // A team header or the overflow line is drawn as text across the whole width, over the
        // statistic columns too, and takes no click.
        if (!row.label.empty()) {
            ImFont* font = row.isOverflow ? regular : bold;
            const float size = (row.isOverflow ? 15 : 13) * fontScale;
            float textX = x + 14 * u;
            ImVec4 color = palette::muted;
            if (!row.isOverflow) {
                // Team headers get a 3-unit bar in the team colour, and their text moves right
                // past it.
                drawList->AddRectFilled(ImVec2(x + 14 * u, rowY + 7.5f * u), ImVec2(x + 17 * u, rowY + 22.5f * u),
                    ImGui::GetColorU32(row.color), 3 * u);
                textX += 10 * u;
                // Header text is the team colour moved 35% of the way to white, alpha included: a
                // channel of 0.2 becomes 0.2 + 0.8 × 0.35 = 0.48.
                color = ImVec4(row.color.x + (1 - row.color.x) * 0.35f, row.color.y + (1 - row.color.y) * 0.35f,
                    row.color.z + (1 - row.color.z) * 0.35f, row.color.w + (1 - row.color.w) * 0.35f);
            }
            fittedAt(drawList, font, size, textX, x + width - 14 * u, rowY + (kPlayerListRow * u - size) / 2,
                ImGui::GetColorU32(color), row.label, false);
            continue;
        }

        const int id = row.playerId;
        const bool local = id == sessionState.connection.localPlayerId;
        const std::string name = listedPlayerName(id);
        ImGui::SetCursorScreenPos(ImVec2(x + 6 * u, rowY));
        // The player id keeps each row's "row" button id unique within the window.
        ImGui::PushID(id);
        if (ImGui::InvisibleButton("row", ImVec2(width - 12 * u, kPlayerListRow * u)))
            openPlayerCard(id);
        // The highlight's alpha is 0.07 times animatedValue's result and is skipped below 0.01.
        // After PopID the item rect is still the button's.
        float hover = animatedValue(ImGui::IsItemHovered(), 16, 0);
        ImGui::PopID();
        if (hover > 0.01f)
            drawList->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                ImGui::GetColorU32(ImVec4(1, 1, 1, 0.07f * hover)), 8 * u);

        const float size = 15 * fontScale;
        const float textY = rowY + (kPlayerListRow * u - size) / 2;
        auto team = sessionState.game.teamsByPlayer.find(id);
        bool onTeam = team != sessionState.game.teamsByPlayer.end();
        // Teamed players get their team's colour, others the colour colorFromName gives their
        // name.
        ImU32 dot = onTeam ? ImGui::GetColorU32(teamColor(team->second)) : colorFromName(name);
        drawList->AddCircleFilled(ImVec2(x + 18 * u, rowY + 15 * u), 4 * u, dot);

        // For the local player, 36 units before the statistics are kept free. The "You" tag is
        // fitted right-aligned into that gap, less 4 units.
        float clipRight = statsLeft - (local ? 36 * u : 0.0f);
        ImVec4 clip(x + 30 * u, rowY, clipRight, rowY + kPlayerListRow * u);
        // Long names are clipped at the edge, not shrunk like fitted text.
        drawList->AddText(regular, size, ImVec2(x + 30 * u, textY), white, name.c_str(), nullptr, 0.0f, &clip);
        if (local)
            fittedAt(drawList, regular, size, clipRight, statsLeft - 4 * u, textY, ImGui::GetColorU32(palette::accent),
                translate("You"), true);

        auto stats = sessionState.game.playerStats.find(id);
        // A player with no statistics entry leaves every column blank; an entry lacking a key
        // shows "-" through statValue.
        if (stats == sessionState.game.playerStats.end())
            continue;
        for (size_t j = 0; j < columns.size(); ++j) {
            float right = x + width - 14 * u - static_cast<float>(columns.size() - 1 - j) * kPlayerListColumn * u;
            fittedAt(drawList, regular, size, right - kPlayerListColumn * u + kColumnGap * u, right, textY, white,
                statValue(stats->second, columns[j]), true);
        }
    }
    ImGui::End();
}
