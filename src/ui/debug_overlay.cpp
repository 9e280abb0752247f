#include "ui/debug_overlay.h"

#include "graphics/camera.h"
#include "script/script_output.h"
#include "session/client_state.h"
#include "ui/interface_switches.h"
#include "world/character.h"

#include <imgui.h>

namespace {

constexpr float kOutputHeight = 140.0f;
// Within this many pixels of the bottom the output follows new lines.
constexpr float kFollowSlack = 4.0f;

void drawScriptOutput()
{
    ImGui::BeginChild("ScriptOutput", ImVec2(0, kOutputHeight), ImGuiChildFlags_Borders);
    if (scriptOutputLines.empty())
        ImGui::TextDisabled("LocalScript print() output appears here.");
    for (const std::string& line : scriptOutputLines)
        ImGui::TextWrapped("%s", line.c_str());
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - kFollowSlack)
        ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

void drawCharacterLines(const Character& character)
{
    glm::vec3 position = character.getPosition();
    ImGui::Text("Position: (%.2f, %.2f, %.2f)", position.x, position.y, position.z);
    ImGui::Text("Internal Yaw: %.2f", character.yaw);
    ImGui::Text("Target Yaw: %.2f", character.targetYaw);
    ImGui::Text("Move Dir: (%.2f, %.2f, %.2f)", character.moveDirection.x, character.moveDirection.y,
        character.moveDirection.z);
}

void drawGameLines()
{
    ImGui::Text("=== CAMERA ===");
    ImGui::Text("Position: (%.2f, %.2f, %.2f)", mainCamera.position.x, mainCamera.position.y, mainCamera.position.z);
    ImGui::Text("Yaw: %.2f", mainCamera.yaw);
    ImGui::Text("Pitch: %.2f", mainCamera.pitch);
    ImGui::Separator();
    if (!localCharacter)
        return;
    ImGui::Text("=== PLAYER (Local) ===");
    drawCharacterLines(*localCharacter);
    if (connected) {
        ImGui::Separator();
        ImGui::Text("=== NETWORK ===");
        ImGui::Text("Sending RotationY: %.2f", localCharacter->yaw);
        ImGui::Text("Player ID: %d", localPlayerId);
    }
    if (remoteCharacters.empty())
        return;
    ImGui::Separator();
    ImGui::Text("=== REMOTE PLAYERS ===");
    for (const auto& [playerId, character] : remoteCharacters) {
        if (!character)
            continue;
        glm::vec3 position = character->getPosition();
        ImGui::Text("Player %d:", playerId);
        ImGui::Text("  Pos: (%.2f, %.2f, %.2f)", position.x, position.y, position.z);
        ImGui::Text("  Yaw: %.2f", character->yaw);
        ImGui::Text("  Target: %.2f", character->targetYaw);
    }
}

} // namespace

void drawDebugOverlay(const ImGuiIO& io)
{
    if (!debugOverlayVisible)
        return;
    if (ImGui::Begin("Debug Info", &debugOverlayVisible)) {
        ImGui::Text("FPS: %.1f", io.Framerate);
        ImGui::Separator();
        if (ImGui::CollapsingHeader("Script output", ImGuiTreeNodeFlags_DefaultOpen))
            drawScriptOutput();
        if (appState == InGame)
            drawGameLines();
    }
    ImGui::End();
}
