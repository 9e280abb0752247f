#pragma once

#include "ui/interface_state.h"

#include <glm/mat4x4.hpp>

// Name pills over the other players' characters, fading out with distance,
// drawn behind every interface window. Takes the matrices the scene used.
void drawNameTags(const glm::mat4& view, const glm::mat4& projection, float uiScale);
