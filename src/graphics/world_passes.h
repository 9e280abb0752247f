#pragma once

#include "graphics/camera.h"
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "world/part.h"

#include <deque>
#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The one light of both passes: a directional light standing at this point
// and shining towards the world origin, so it falls the same way on every
// part, as the shadow map sees it.
inline constexpr glm::vec3 worldLightPosition {20.0f, 50.0f, 20.0f};
inline constexpr glm::vec4 skyClearColour {0.53f, 0.81f, 0.92f, 1.0f};

// The shadow pass of an in-game frame: every part that is neither destroyed
// nor fully transparent and may reach the light's box, one instanced draw
// per mesh, into the shadow map; parts that kept still are drawn once and
// kept (see ShadowWork), so a frame where nothing moved draws nothing.
// Nothing is drawn for an empty world. When it draws, it leaves the default
// framebuffer bound and the viewport at the map's size.
void renderShadowPass(Renderer& renderer, ShadowMap& shadowMap, const std::deque<Part>& parts,
                      const glm::mat4& lightSpaceMatrix);

// The sky and part pass into `framebuffer` (0 for the window's back buffer)
// of width x height pixels, seen through `camera`: opaque parts grouped by
// mesh and face, then transparent ones from the farthest to the nearest
// (see collectMainBatches). Parts are skipped when the target has no area.
void renderMainPass(Renderer& renderer, Skybox& skybox, const ShadowMap& shadowMap, const std::deque<Part>& parts,
                    const Camera& camera, GLuint framebuffer, int width, int height,
                    const glm::mat4& lightSpaceMatrix, GLuint defaultFace);
