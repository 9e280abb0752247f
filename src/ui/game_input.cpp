// The frame's game input outside character movement: key events and clicks
// for the client scripts, then a click on a name tag or the world.
//
// [SECTION] Script input
// [SECTION] Clicks and picking

#include "ui/game_input.h"

#include "graphics/graphics_state.h"
#include "script/enums.h"
#include "script/script_runtime.h"
#include "session/key_bindings.h"
#include "session/packet_type.h"
#include "session/player_card.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "ui/interface_state.h"
#include "ui/key_edges.h"
#include "world/part.h"
#include "world/physics_world.h"
#include "world/server_parts.h"
#include "world/world_state.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <imgui.h>

//-----------------------------------------------------------------------------
// [SECTION] Script input
//-----------------------------------------------------------------------------

// Nothing reaches the scripts while no script runtime exists.
namespace {

int keyboardInputType()
{
    static const int type = userInputTypeFromName("Keyboard");
    return type;
}

int mouseButton1InputType()
{
    static const int type = userInputTypeFromName("MouseButton1");
    return type;
}

// The frame's key presses and releases of the script key table (the key
// edges, so a tap within one frame counts), as the scripts' keyboard input.
void reportScriptKeys(bool gameProcessed)
{
    if (!sessionState.game.scriptRuntime)
        return;
    // Table order; a key's own presses and releases keep the order they
    // came in, so a tap within one frame begins and then ends.
    for (const KeyBinding& binding : keyBindingTable()) {
        for (const KeyEdge& edge : frameKeyEdges()) {
            if (edge.key == binding.imguiKey)
                sessionState.game.scriptRuntime->inputEvent(edge.pressed, static_cast<int>(binding.key),
                                                            keyboardInputType(), gameProcessed);
        }
    }
}

// A left click at `point` in unscaled interface units; true when a script
// button took it.
bool clickScriptGui(glm::vec2 point, glm::vec2 screenSize)
{
    return sessionState.game.scriptRuntime && sessionState.game.scriptRuntime->guiClick(point, screenSize);
}

// The left button's press, as the scripts' MouseButton1 input.
void reportScriptMouseClick(bool gameProcessed)
{
    if (sessionState.game.scriptRuntime)
        sessionState.game.scriptRuntime->inputEvent(true, 0, mouseButton1InputType(), gameProcessed);
}

}

//-----------------------------------------------------------------------------
// [SECTION] Clicks and picking
//-----------------------------------------------------------------------------

namespace {

constexpr float kPickDistance = 1000.0f;

// The tags are in drawing order: the last one under the point is the one
// on top, the one the player sees.
const NameTagRect* nameTagAt(ImVec2 point)
{
    const std::vector<NameTagRect>& tags = interfaceState.nameTagRects;
    for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
        if (point.x >= tag->x0 && point.x <= tag->x1 && point.y >= tag->y0 && point.y <= tag->y1)
            return &*tag;
    }
    return nullptr;
}

// The part goes to the server; the equipped tool fires even when the click
// hit nothing. A failed send is left to the next state send to notice.
void clickWorld()
{
    int id = networkIdFromPartIndex(pickPartUnderMouse());
    if (id >= 0)
        sendGameMessage(PacketType::PART_CLICK, PartClickPacket {id});
    for (const ToolSlot& slot : sessionState.game.toolSlots) {
        if (slot.equipped == 0)
            continue;
        int32_t toolId = static_cast<int32_t>(slot.toolId);
        if (toolId >= 0)
            sendGameMessage(PacketType::TOOL_ACTIVATE, ToolActivatePacket {toolId});
        break;
    }
}

bool isCharacterBody(const std::deque<Part>& parts, const Part& part)
{
    return part.parent >= 0 && static_cast<size_t>(part.parent) < parts.size() &&
           parts[static_cast<size_t>(part.parent)].name == "Player";
}

}

int pickPartUnderMouse()
{
    const ImGuiIO& io = ImGui::GetIO();
    float width = io.DisplaySize.x;
    float height = io.DisplaySize.y;
    if (width <= 0.0f || height <= 0.0f)
        return -1;
    glm::vec2 ndc {2.0f * io.MousePos.x / width - 1.0f, 1.0f - 2.0f * io.MousePos.y / height};
    const Camera& camera = graphicsState.mainCamera;
    glm::mat4 inverse = glm::inverse(camera.getProjectionMatrix(width, height) * camera.getViewMatrix());
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 from = glm::vec3(nearPoint) / nearPoint.w;
    glm::vec3 direction = glm::normalize(glm::vec3(farPoint) / farPoint.w - from);

    RaycastHit hit;
    if (!worldState.world.physics.raycast(from, from + kPickDistance * direction, hit) || hit.part == nullptr)
        return -1;
    std::deque<Part>& parts = worldState.world.parts;
    for (size_t index = 0; index < parts.size(); ++index) {
        if (&parts[index] != hit.part)
            continue;
        return isCharacterBody(parts, parts[index]) ? -1 : static_cast<int>(index);
    }
    return -1;
}

void handleGameInput(float uiScale)
{
    const ImGuiIO& io = ImGui::GetIO();
    bool cardOpen = sessionState.playerCard.playerId >= 0;
    reportScriptKeys(io.WantTextInput || interfaceState.pauseMenuOpen || cardOpen);

    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left, false) || interfaceState.pauseMenuOpen || cardOpen)
        return;
    bool handled = io.WantCaptureMouse;
    if (!handled) {
        // Script GUIs are laid out in unscaled units.
        handled = clickScriptGui(glm::vec2(io.MousePos.x, io.MousePos.y) / uiScale,
                                 glm::vec2(io.DisplaySize.x, io.DisplaySize.y) / uiScale);
    }
    if (!handled) {
        if (const NameTagRect* tag = nameTagAt(io.MousePos)) {
            openPlayerCard(tag->playerId);
            handled = true;
        } else {
            clickWorld();
        }
    }
    reportScriptMouseClick(handled);
}
