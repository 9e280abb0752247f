/*
 * Draws a name pill over each other player's character onto the background draw list, so every
 * interface window covers the pills. The pass is skipped outside the game, without a local
 * character, or once a disconnect message is set. Otherwise each named remote character's anchor
 * is projected to the screen, and the tags are sorted far to near and drawn with a fade, an
 * optional team dot and the name. Each drawn pill's rectangle goes into
 * interfaceState.nameTagRects for clicks.
 */
#include "ui/name_tags.h"

#include "graphics/graphics_state.h"
#include "session/session_state.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "world/character.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <imgui.h>
#include <string>
#include <vector>

namespace {

// Height of the tag's anchor above the character's root.
constexpr float kAnchorHeight = 3.9f;
// Tags stay fully opaque up to 70 units from the camera and fade to nothing over the next 40.
constexpr float kFullyVisibleDistance = 70.0f;
constexpr float kFadeDistance = 40.0f;
// Tags a little outside the screen still draw, so they slide off its edge.
constexpr float kScreenMargin = 1.2f;

} // namespace

void drawNameTags(const glm::mat4& view, const glm::mat4& projection, float uiScale)
{
    if (sessionState.appState != AppState::InGame || !sessionState.localCharacter
        || !sessionState.disconnectMessage.empty())
        return;
    interfaceState.nameTagRects.clear();

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // At the HUD's scale: a window too small for the HUD at the interface
    // scale gets smaller tags too.
    const float u = hudScale(display, uiScale);
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    ImFont* font = (interfaceState.boldFont ? interfaceState.boldFont : ImGui::GetFont());
    const float size = 15 * u;
    const glm::mat4 viewProjection = projection * view;

    // Far tags first, so that nearer ones lie on top of them; the click goes
    // to the last one drawn under the mouse.
    struct Tag {
        int playerId;
        // Points into sessionState.playerNames, which this function leaves unchanged while the
        // tags are in use.
        const std::string* name;
        glm::vec3 ndc;
        float distance;
    };
    std::vector<Tag> tags;
    for (const auto& [playerId, character] : sessionState.remoteCharacters) {
        if (!character)
            continue;
        auto name = sessionState.playerNames.find(playerId);
        if (name == sessionState.playerNames.end() || name->second.empty())
            continue;
        glm::vec3 anchor = character->getPosition() + glm::vec3(0.0f, kAnchorHeight, 0.0f);
        glm::vec4 clip = viewProjection * glm::vec4(anchor, 1.0f);
        // A w below 0.1 puts the anchor behind or right at the camera, where the divide would flip
        // the position or blow it up.
        if (clip.w < 0.1f)
            continue;
        glm::vec3 ndc = glm::vec3(clip) / clip.w;
        if (std::abs(ndc.x) > kScreenMargin || std::abs(ndc.y) > kScreenMargin)
            continue;
        // The distance is measured from the main camera, not from the local character.
        tags.push_back({playerId, &name->second, ndc, glm::length(anchor - graphicsState.mainCamera.position)});
    }
    // stable_sort keeps the map's order among tags at equal distance.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.distance > b.distance; });

    for (const Tag& tag : tags) {
        const int playerId = tag.playerId;
        const std::string& name = *tag.name;
        const glm::vec3& ndc = tag.ndc;
        // At distance 90 the alpha is 1 - 20/40 = 0.5. From 110 on it is 0, and the tag is
        // skipped.
        float alpha = std::clamp(1.0f - (tag.distance - kFullyVisibleDistance) / kFadeDistance, 0.0f, 1.0f);
        if (alpha <= 0.0f)
            continue;

        float sx = (ndc.x / 2 + 0.5f) * display.x;
        // Y is flipped: ndc.y 1 is the top row, and 0 is the middle.
        float sy = (0.5f - ndc.y / 2) * display.y;
        auto team = sessionState.game.teamsByPlayer.find(playerId);
        bool hasTeam = team != sessionState.game.teamsByPlayer.end();
        ImVec2 text = font->CalcTextSizeA(size, FLT_MAX, 0.0f, name.c_str());
        float dot = hasTeam ? 12 * u : 0.0f;
        float half = (text.x + dot) / 2;
        // The pill's bottom edge sits on the anchor. It is as wide as the text plus the dot's
        // room, with 10u on each side, and as tall as the text plus 6u.
        NameTagRect rect {playerId, sx - half - 10 * u, sy - text.y - 6 * u, sx + half + 10 * u, sy};

        // A rounding of half the height gives the pill round ends.
        drawCardBackground(drawList, ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1), (rect.y1 - rect.y0) / 2,
            0.9f * alpha);
        interfaceState.nameTagRects.push_back(rect);
        if (hasTeam) {
            const glm::vec3& c = team->second.color;
            // The dot sits 14u from the left edge, inside the 12u of room left beside the text.
            drawList->AddCircleFilled(ImVec2(rect.x0 + 14 * u, (rect.y0 + rect.y1) / 2), 4 * u,
                ImGui::GetColorU32(ImVec4(c.x, c.y, c.z, alpha)));
        }
        drawList->AddText(font, size, ImVec2(rect.x0 + 10 * u + dot, rect.y0 + 3 * u),
            ImGui::GetColorU32(ImVec4(1, 1, 1, alpha)), name.c_str());
    }
}
