#pragma once

#include <glm/mat4x4.hpp>
#include <vector>

// A drawn name tag's screen rectangle (pixels, top-left and bottom-right);
// a click inside it opens that player's card.
struct NameTagRect {
    int playerId = -1;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The tags of the last frame that drew them; read by the next frame's input.
extern std::vector<NameTagRect> nameTagRects;

// Name pills over the other players' characters, fading out with distance,
// drawn behind every interface window. Takes the matrices the scene used.
void drawNameTags(const glm::mat4& view, const glm::mat4& projection, float uiScale);
