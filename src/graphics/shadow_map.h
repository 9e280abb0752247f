#pragma once

#include "graphics/shadow_casters.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// The depth texture of the one light. The frame draws the parts' depth into
// it from the light, then the main pass samples it on texture unit 1. The
// still parts' depth is kept apart in a second map of the same size, which
// `casters` knows the contents of (see ShadowWork).
class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    void init();
    // Binds the still parts' map, cleared when asked.
    void beginStillPass(bool clear);
    // Binds the sampled map, the still parts' map copied into it where
    // `work` says.
    void beginMovingPass(const ShadowWork& work);
    // Binds the default framebuffer; the caller restores the viewport.
    void endDepthPass();
    // A 200 x 200 box looking from the light at the world origin, 1 to 200
    // units deep; outside it lookups read the farthest depth.
    static glm::mat4 lightSpaceMatrix(const glm::vec3& lightPos);

    GLuint framebuffer = 0;
    GLuint depthTexture = 0;
    GLuint stillFramebuffer = 0;
    GLuint stillDepthTexture = 0;
    int width = 2048;
    int height = 2048;
    ShadowCasterTracker casters;
    // Kept from frame to frame so that its storage is reused.
    ShadowWork work;
};
