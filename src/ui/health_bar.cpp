/*
 * Animates and draws the local character's health bar on the background draw list. updateHealthBar
 * eases three values kept in interfaceState: the shown fill, a trail that lags behind the fill
 * after a loss, and the bar's visibility. drawHealthBar calls it with the frame's delta time. It
 * then draws the card, heart, number, track, trail and fill in the slot the HUD layout reserves.
 * The bar shows while health is below full or the trail is still catching up, and fades away
 * otherwise.
 */
#include "ui/health_bar.h"

#include "session/session_state.h"
#include "ui/hud_layout.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "world/character.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kFillRate = 14.0f;
constexpr float kTrailRate = 2.5f;
constexpr float kFadeInRate = 10.0f;
constexpr float kFadeOutRate = 3.0f;

ImU32 faded(const ImVec4& colour, float alpha)
{
    return ImGui::GetColorU32(withAlpha(colour, colour.w * alpha));
}

void drawHeart(ImDrawList* drawList, ImVec2 c, float u, float alpha)
{
    ImU32 colour = faded(palette::danger, alpha);
    drawList->AddCircleFilled({c.x - 3.2f * u, c.y - 2.0f * u}, 3.6f * u, colour, 16);
    drawList->AddCircleFilled({c.x + 3.2f * u, c.y - 2.0f * u}, 3.6f * u, colour, 16);
    drawList->AddTriangleFilled({c.x - 6.7f * u, c.y - 0.8f * u}, {c.x + 6.7f * u, c.y - 0.8f * u},
                                {c.x, c.y + 6.5f * u}, colour);
}

}

float healthFraction(float health, float maxHealth)
{
    // The negated test sends a NaN maximum to 0, as well as zero and negative ones.
    if (!(maxHealth > 0.0f))
        return 0.0f;
    return std::clamp(health / maxHealth, 0.0f, 1.0f);
}

void updateHealthBar(float health, float maxHealth, float dt)
{
    float fraction = healthFraction(health, maxHealth);
    interfaceState.healthDisplay = followTarget(interfaceState.healthDisplay, fraction, kFillRate, dt);
    // A gain lifts the trail with the fill; a loss leaves it behind.
    if (interfaceState.healthDisplay > interfaceState.healthTrail)
        interfaceState.healthTrail = interfaceState.healthDisplay;
    interfaceState.healthTrail = followTarget(interfaceState.healthTrail, interfaceState.healthDisplay, kTrailRate, dt);
    // Example: health 99.95 of 100 gives 0.9995, which counts as full; the bar still stays while
    // the trail sits more than 0.01 above the fill.
    bool wanted = fraction < 0.999f || interfaceState.healthTrail > interfaceState.healthDisplay + 0.01f;
    interfaceState.healthBarVisibility = followTarget(interfaceState.healthBarVisibility, wanted ? 1.0f : 0.0f,
                                                      wanted ? kFadeInRate : kFadeOutRate, dt);
}

ImVec4 healthFillColour(float d)
{
    // Two linear blends meet at d 0.5, where both give (1.0, 0.72, 0.25), so the colour has no
    // jump; for example, d 0.25 gives s 0.5 and the colour (0.975, 0.51, 0.31).
    if (d <= 0.5f) {
        float s = 2.0f * d;
        return {0.95f + 0.05f * s, 0.30f + 0.42f * s, 0.37f - 0.12f * s, 1.0f};
    }
    float s = 2.0f * (d - 0.5f);
    return {1.0f - 0.78f * s, 0.72f + 0.14f * s, 0.25f + 0.43f * s, 1.0f};
}

std::string healthNumberText(float health)
{
    // Adding 0.0 turns the -0 of ceil(-0.4) into 0.
    double rounded = std::ceil(static_cast<double>(health)) + 0.0;
    if (!std::isfinite(rounded))
        rounded = 0.0;
    // 48 bytes hold the widest finite float printed with no decimals (39 digits), plus a sign and
    // the terminator; rounding up makes any positive health show at least 1.
    char text[48];
    std::snprintf(text, sizeof(text), "%.0f", rounded);
    return text;
}

void drawHealthBar(float u)
{
    if (sessionState.localCharacter == nullptr)
        return;
    const Character& character = *sessionState.localCharacter;
    updateHealthBar(character.health, character.maxHealth, ImGui::GetIO().DeltaTime);
    float v = interfaceState.healthBarVisibility;
    // Below 0.01 visibility nothing is drawn, though the animation above has still advanced this
    // frame.
    if (v < 0.01f)
        return;

    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    // Where the HUD's layout keeps room for it, sliding down into place as
    // it fades in.
    HudBox box = currentHudLayout(u).healthBar;
    // Example: at v 0.5 and u 1 the bar sits 5 pixels above its slot.
    float slide = (1.0f - v) * 10.0f * u;
    float height = box.height();
    ImVec2 min {box.min.x, box.min.y - slide};
    ImVec2 max {box.max.x, box.max.y - slide};
    drawCardBackground(drawList, min, max, 17.0f * u, v);

    ImVec2 heart {min.x + 17.0f * u + 2.0f * u, min.y + 17.0f * u};
    drawHeart(drawList, heart, u, v);

    std::string number = healthNumberText(sessionState.localCharacter->health);
    // With no bold font loaded, the null font keeps the current font at size 15.
    ImGui::PushFont(interfaceState.boldFont, 15.0f);
    ImVec2 numberSize = ImGui::CalcTextSize(number.c_str(), number.c_str() + number.size());
    // The number is right-aligned with 0.45 of the bar's height kept to its right, and the track
    // ends 10 units before it.
    float numberLeft = max.x - 0.45f * height - numberSize.x;
    drawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), {numberLeft, min.y + (height - numberSize.y) / 2.0f},
                      faded(palette::white, v), number.c_str(), number.c_str() + number.size());
    ImGui::PopFont();

    ImVec2 trackMin {heart.x + 12.0f * u, min.y + 13.0f * u};
    ImVec2 trackMax {numberLeft - 10.0f * u, min.y + 21.0f * u};
    float trackWidth = trackMax.x - trackMin.x;
    float rounding = 4.0f * u;
    drawList->AddRectFilled(trackMin, trackMax, faded(palette::white, 0.1f * v), rounding);
    // The trail is drawn before the fill, so the fill covers its left part; the 0.002 margins skip
    // near-empty bars.
    if (interfaceState.healthTrail > interfaceState.healthDisplay + 0.002f)
        drawList->AddRectFilled(trackMin, {trackMin.x + trackWidth * interfaceState.healthTrail, trackMax.y},
                                faded(palette::white, 0.43f * v), rounding);
    if (interfaceState.healthDisplay > 0.002f)
        drawList->AddRectFilled(trackMin, {trackMin.x + trackWidth * interfaceState.healthDisplay, trackMax.y},
                                faded(healthFillColour(interfaceState.healthDisplay), v), rounding);
}
