#include "ui/debug_overlay.h"

#include "graphics/graphics_state.h"
#include "localisation/localisation.h"
#include "script/script_state.h"
#include "session/session_state.h"
#include "ui/fitting_scale.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "world/character.h"

#include <algorithm>
#include <cstdio>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>

namespace {

constexpr float kOutputHeight = 140.0f;
// Within this many pixels of the bottom the output follows new lines.
constexpr float kFollowSlack = 4.0f;
constexpr const char* kPlaceholder = "LocalScript print() output appears here.";
// The widest line a first-use size allows for: a position four digits from
// the origin on every axis.
constexpr const char* kWidestLine = "Position: (-1000.00, -1000.00, -1000.00)";
// Text lines and separators of a game with the local character, a
// connection and one other player: frame rate 1, camera 4, local player 5,
// network 3, remote players 1 + 4.
constexpr int kGameLines = 18;
constexpr int kSeparators = 4;

// Shows every section at the current font, scale and language, so a new
// overlay does not open cut short. From then on the library keeps the
// window's size (and saves it with its settings), resized or not.
ImVec2 firstUseSize()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    std::string placeholder = translate(kPlaceholder);
    float placeholderWidth = ImGui::CalcTextSize(placeholder.c_str()).x + 2.0f * style.WindowPadding.x;
    float width = std::max(ImGui::CalcTextSize(kWidestLine).x, placeholderWidth) + 2.0f * style.WindowPadding.x +
                  style.ScrollbarSize;
    float titleBar = ImGui::GetFontSize() + 2.0f * style.FramePadding.y;
    float height = titleBar + 2.0f * style.WindowPadding.y + kGameLines * ImGui::GetTextLineHeightWithSpacing() +
                   kSeparators * (style.SeparatorSize + style.ItemSpacing.y) + ImGui::GetFrameHeightWithSpacing() +
                   kOutputHeight + style.ItemSpacing.y;
    return {width, height};
}

// The nearest place to `position` where a window of `size` lies between
// `min` and `max`; its top left at `min` where it is larger.
ImVec2 placedInside(ImVec2 position, ImVec2 size, ImVec2 min, ImVec2 max)
{
    return {std::clamp(position.x, min.x, std::max(min.x, max.x - size.x)),
            std::clamp(position.y, min.y, std::max(min.y, max.y - size.y))};
}

// A window moved partly off the display, or placed on a larger one, comes
// back inside it.
void keepInside(ImVec2 display)
{
    ImVec2 position = ImGui::GetWindowPos();
    // As last set, also this frame and while collapsed.
    ImVec2 size = ImGui::GetCurrentWindow()->SizeFull;
    ImVec2 inside = placedInside(position, size, {0.0f, 0.0f}, display);
    if (inside.x != position.x || inside.y != position.y)
        ImGui::SetWindowPos(inside);
}

// A place kept from a different display size that would cover the rest
// of the HUD goes back into the area the overlay first opens in, as near
// its old place as that area lets; a place the player chose on this display
// size stays where it is. So does a place kept without its display size (a
// settings file from before the size was kept): the player chose it, most
// likely on the window they still use.
void fitToDisplay(const HudBox& area, ImVec2 display)
{
    ImVec2 chosenOn = interfaceState.debugOverlayDisplay;
    if (chosenOn.x == display.x && chosenOn.y == display.y)
        return;
    interfaceState.debugOverlayDisplay = display;
    ImGui::MarkIniSettingsDirty();
    if (chosenOn.x <= 0.0f || chosenOn.y <= 0.0f)
        return;
    ImVec2 position = ImGui::GetWindowPos();
    ImVec2 size = ImGui::GetCurrentWindow()->SizeFull;
    // The settings file keeps whole pixels.
    constexpr float kSlack = 1.0f;
    if (position.x >= area.min.x - kSlack && position.y >= area.min.y - kSlack &&
        position.x + size.x <= area.max.x + kSlack && position.y + size.y <= area.max.y + kSlack)
        return;
    size = {std::min(size.x, area.width()), std::min(size.y, area.height())};
    position = placedInside(position, size, area.min, area.max);
    ImGui::SetWindowSize(size);
    ImGui::SetWindowPos(position);
}

void drawScriptOutput()
{
    ImGui::BeginChild("ScriptOutput", ImVec2(0, kOutputHeight), ImGuiChildFlags_Borders);
    if (scriptState.scriptOutputLines.empty())
        ImGui::TextDisabled("%s", translate(kPlaceholder).c_str());
    for (const std::string& line : scriptState.scriptOutputLines)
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
    const Camera& camera = graphicsState.mainCamera;
    ImGui::Text("Position: (%.2f, %.2f, %.2f)", camera.position.x, camera.position.y, camera.position.z);
    ImGui::Text("Yaw: %.2f", camera.yaw);
    ImGui::Text("Pitch: %.2f", camera.pitch);
    ImGui::Separator();
    if (!sessionState.localCharacter)
        return;
    ImGui::Text("=== PLAYER (Local) ===");
    drawCharacterLines(*sessionState.localCharacter);
    if (sessionState.connection.connected) {
        ImGui::Separator();
        ImGui::Text("=== NETWORK ===");
        ImGui::Text("Sending RotationY: %.2f", sessionState.localCharacter->yaw);
        ImGui::Text("Player ID: %d", sessionState.connection.localPlayerId);
    }
    if (sessionState.remoteCharacters.empty())
        return;
    ImGui::Separator();
    ImGui::Text("=== REMOTE PLAYERS ===");
    for (const auto& [playerId, character] : sessionState.remoteCharacters) {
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
    if (!interfaceState.debugOverlayVisible)
        return;
    // At the HUD's scale (the interface scale is the font scale): a window
    // too small for the HUD at the interface scale shows the overlay's
    // lines smaller too, rather than a title bar and a line or two.
    FittingScale scale(kHudRoom, ImGui::GetStyle().FontScaleMain);
    HudBox area = currentHudLayout(scale.value).debugOverlay;
    ImVec2 wanted = firstUseSize();
    ImGui::SetNextWindowPos(area.min, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({std::min(wanted.x, area.width()), std::min(wanted.y, area.height())},
                             ImGuiCond_FirstUseEver);
    // A size saved with a larger window is cut down to this one.
    ImVec2 display = io.DisplaySize;
    ImGui::SetNextWindowSizeConstraints({0.0f, 0.0f}, display);
    bool open = ImGui::Begin("Debug Info", &interfaceState.debugOverlayVisible, ImGuiWindowFlags_HorizontalScrollbar);
    fitToDisplay(area, display);
    if (open) {
        keepInside(display);
        ImGui::Text("FPS: %.1f", io.Framerate);
        ImGui::Separator();
        // The "###" identifier keeps the header's open state when the
        // language changes.
        std::string header = translate("Script output###ScriptOutput");
        if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen))
            drawScriptOutput();
        if (sessionState.appState == AppState::InGame)
            drawGameLines();
    }
    ImGui::End();
}

namespace {

constexpr const char* kSettingsEntry = "Display";

void* openDisplayEntry(ImGuiContext*, ImGuiSettingsHandler*, const char* name)
{
    // Any non-null value: the entry's lines are read.
    return std::string(name) == kSettingsEntry ? &interfaceState.debugOverlayDisplay : nullptr;
}

// The file is the player's to edit: what is not a plausible size is not
// remembered.
void readDisplayLine(ImGuiContext*, ImGuiSettingsHandler*, void*, const char* line)
{
    int width = 0, height = 0;
    constexpr int kLargest = 1 << 16;
    if (std::sscanf(line, "Size=%d,%d", &width, &height) == 2 && width > 0 && height > 0 && width <= kLargest &&
        height <= kLargest)
        interfaceState.debugOverlayDisplay = {static_cast<float>(width), static_cast<float>(height)};
}

void writeDisplay(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out)
{
    ImVec2 display = interfaceState.debugOverlayDisplay;
    if (display.x <= 0.0f || display.y <= 0.0f)
        return;
    out->appendf("[%s][%s]\nSize=%d,%d\n\n", handler->TypeName, kSettingsEntry, static_cast<int>(display.x),
                 static_cast<int>(display.y));
}

} // namespace

void addDebugOverlaySettings()
{
    ImGuiSettingsHandler handler;
    handler.TypeName = "DebugOverlay";
    handler.TypeHash = ImHashStr(handler.TypeName);
    handler.ReadOpenFn = openDisplayEntry;
    handler.ReadLineFn = readDisplayLine;
    handler.WriteAllFn = writeDisplay;
    ImGui::AddSettingsHandler(&handler);
}
