/*
 * Draws the row of tool slots every frame and turns number keys and clicks into equip requests.
 * drawHotbar takes at most the first ten entries of the session's tool list and lets
 * handleSlotKeys act on their key presses. It then opens a borderless window over the box the HUD
 * layout gives and draws each slot as an invisible button, with animated hover and a raised
 * equipped state. Every request, by key or click, goes through sendEquipTool as an EQUIP_TOOL
 * packet carrying the slot's tool id.
 */
#include "ui/hotbar.h"

#include "platform/text_fields.h"
#include "session/packet_type.h"
#include "session/player_card.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "ui/layers.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <algorithm>
#include <imgui.h>
#include <string>

namespace {

// Key i selects slot i, so the tenth slot answers to 0, matching its label.
constexpr size_t kMaxSlots = 10;
constexpr ImGuiKey kSlotKeys[kMaxSlots] = {ImGuiKey_1, ImGuiKey_2, ImGuiKey_3, ImGuiKey_4, ImGuiKey_5,
                                           ImGuiKey_6, ImGuiKey_7, ImGuiKey_8, ImGuiKey_9, ImGuiKey_0};

void handleSlotKeys(size_t count)
{
    // A non-negative player id means a player card is open; keys are ignored then, while the pause
    // menu is open, and while a text field is taking typing.
    if (ImGui::GetIO().WantTextInput || interfaceState.pauseMenuOpen || sessionState.playerCard.playerId >= 0)
        return;
    for (size_t i = 0; i < count; ++i) {
        // Each press recorded since the last frame sends its own request, so two quick presses of
        // 3 send two.
        for (int press = keyPressCount(kSlotKeys[i]); press > 0; --press)
            sendEquipTool(sessionState.game.toolSlots[i]);
    }
}

void drawToolIcon(ImDrawList* drawList, ImVec2 c, const ToolSlot& slot, float u)
{
    // The tool's colour is always drawn opaque; every offset is multiplied by u, so the icon keeps
    // its shape at any slot size.
    ImU32 colour = ImGui::GetColorU32(ImVec4(slot.color[0], slot.color[1], slot.color[2], 1.0f));
    drawList->AddLine({c.x - 7.0f * u, c.y + 7.0f * u}, {c.x + 10.0f * u, c.y - 10.0f * u}, colour, 5.0f * u);
    drawList->AddLine({c.x - 9.0f * u, c.y + u}, {c.x - u, c.y + 9.0f * u}, ImGui::GetColorU32(palette::muted),
                      3.0f * u);
}

// Font sizes are scaled by the interface scale when drawn; `fontScale`
// shrinks them with the slots.
void drawSlotTexts(ImDrawList* drawList, ImVec2 min, ImVec2 max, size_t index, const ToolSlot& slot, float u,
                   float fontScale)
{
    // Labels run 1 to 9 and then 0: index 9 gives 10 % 10 = 0.
    std::string number = std::to_string((index + 1) % 10);
    ImGui::PushFont(interfaceState.boldFont, 11.0f * fontScale);
    drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), {min.x + 7.0f * u, min.y + 4.0f * u},
                      ImGui::GetColorU32(palette::muted), number.c_str(), number.c_str() + number.size());
    ImGui::PopFont();

    std::string name = stringFromField(slot.name, sizeof(slot.name));
    ImGui::PushFont(nullptr, 12.0f * fontScale);
    ImVec2 size = ImGui::CalcTextSize(name.c_str(), name.c_str() + name.size());
    float centreX = (min.x + max.x) / 2.0f;
    // The name is centred but never starts left of the 4u padding; a name wider than the slot is
    // cut by the clip rectangle on the right.
    ImVec2 position {std::max(centreX - size.x / 2.0f, min.x + 4.0f * u), max.y - size.y - 5.0f * u};
    ImVec4 clip {min.x + 4.0f * u, min.y + 4.0f * u, max.x - 4.0f * u, max.y - 4.0f * u};
    drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), position,
                      ImGui::GetColorU32(withAlpha(palette::white, slot.equipped != 0 ? 1.0f : 0.8f)), name.c_str(),
                      name.c_str() + name.size(), 0.0f, &clip);
    ImGui::PopFont();
}

}

void sendEquipTool(const ToolSlot& slot)
{
    sendGameMessage(PacketType::EQUIP_TOOL, EquipToolPacket {slot.toolId});
}

void drawHotbar(float u)
{
    // With no tools, no window is opened at all.
    if (sessionState.game.toolSlots.empty())
        return;
    // Slots past the tenth are neither drawn nor bound to keys.
    size_t count = std::min(sessionState.game.toolSlots.size(), kMaxSlots);
    handleSlotKeys(count);

    // Beside the chat, or narrower than the window, the slots are smaller.
    HotbarLayout layout = currentHudLayout(u).hotbar;
    float slotSize = layout.slot;
    float gap = layout.gap;
    float lift = layout.lift;
    float rowTop = layout.rowTop;
    // The slot's own scale, for what is drawn inside it.
    float s = slotSize / 60.0f;
    ImVec2 origin = layout.box.min;
    ImGui::SetNextWindowPos(origin, ImGuiCond_Always);
    ImGui::SetNextWindowSize({layout.box.width(), layout.box.height()}, ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
    ImGui::Begin("Hotbar", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < count; ++i) {
        const ToolSlot& slot = sessionState.game.toolSlots[i];
        // For example, with 60-pixel slots and an 8-pixel gap, the third slot (i = 2) starts 136
        // pixels right of the origin.
        float x = origin.x + static_cast<float>(i) * (slotSize + gap);
        ImGui::SetCursorScreenPos({x, origin.y});
        ImGui::PushID(static_cast<int>(i));
        // The click is not gated by the pause menu or the player card: while
        // either is open, its window covers the hotbar and takes the mouse.
        if (ImGui::InvisibleButton("slot", {slotSize, slotSize + lift}))
            sendEquipTool(slot);
        float hover = animatedValue(ImGui::IsItemHovered(), 16.0f, 0);
        float equipped = animatedValue(slot.equipped != 0, 16.0f, 1);
        ImGui::PopID();

        // A fully equipped slot rises by the whole lift; the window's box starts that far above
        // rowTop, so the raised slot stays inside it.
        ImVec2 min {x, rowTop - equipped * lift};
        ImVec2 max {x + slotSize, min.y + slotSize};
        float rounding = 14.0f * s;
        drawCardBackground(drawList, min, max, rounding, 0.85f + 0.15f * hover);
        if (hover > 0.01f)
            drawList->AddRectFilled(min, max, ImGui::GetColorU32(withAlpha(palette::white, 0.06f * hover)), rounding);
        if (equipped > 0.01f)
            drawList->AddRect(min, max, ImGui::GetColorU32(withAlpha(palette::accent, equipped)), rounding,
                              2.0f * s);
        drawToolIcon(drawList, {(min.x + max.x) / 2.0f, min.y + 0.42f * slotSize}, slot, s);
        // Fonts get the interface scale again when drawn, so dividing by u leaves the texts
        // following the slot size alone.
        drawSlotTexts(drawList, min, max, i, slot, s, s / u);
    }
    ImGui::End();
    ImGui::PopStyleVar();
}
