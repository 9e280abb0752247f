#pragma once

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// The depth texture of the one light. The frame draws every part's depth
// into it from the light, then the main pass samples it on texture unit 1.
class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    void init();
    void beginDepthPass();
    // Binds the default framebuffer; the caller restores the viewport.
    void endDepthPass();
    // A 200 x 200 box looking from the light at the world origin, 1 to 200
    // units deep; outside it lookups read the farthest depth.
    glm::mat4 lightSpaceMatrix(const glm::vec3& lightPos) const;

    GLuint framebuffer = 0;
    GLuint depthTexture = 0;
    int width = 2048;
    int height = 2048;
};
