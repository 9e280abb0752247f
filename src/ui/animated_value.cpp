/*
 * Frame-rate-independent easing, and per-item 0..1 animation values kept in ImGui's state storage.
 */
#include "ui/animated_value.h"

#include <cmath>
#include <imgui.h>

float followTarget(float value, float target, float rate, float dt)
{
    // At rate 6 and dt 1/60, each step closes about 9.5% of the remaining gap.
    return value + (target - value) * (1.0f - std::exp(-rate * dt));
}

float animatedValue(bool active, float speed, int slot)
{
    float target = active ? 1.0f : 0.0f;
    ImGuiID key = ImGui::GetItemID() + static_cast<ImGuiID>(slot);
    // Keyed by the last item's id plus slot; GetFloatRef creates a missing key at the target, so a
    // new item starts settled.
    float* value = ImGui::GetStateStorage()->GetFloatRef(key, target);
    *value = followTarget(*value, target, speed, ImGui::GetIO().DeltaTime);
    return *value;
}
