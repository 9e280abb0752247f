#include "graphics/world_passes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <glm/geometric.hpp>
#include <vector>

namespace {

bool castsShadow(const Part& part)
{
    // A part nobody can see (a character's root box, its folder) would
    // otherwise darken what is around it.
    return !part.destroyed && !(part.transparency >= 1.0f);
}

bool isBlended(const Part& part) { return part.transparency > 0.0f; }

// Opaque parts first, in list order, so that they fill the depth buffer;
// then the blended ones from the farthest to the nearest, since they don't
// write depth and each must be blended over what lies behind it.
std::vector<const Part*> drawingOrder(const std::deque<Part>& parts, const glm::vec3& eye)
{
    std::vector<const Part*> opaque, blended;
    for (const Part& part : parts) {
        if (part.destroyed)
            continue;
        (isBlended(part) ? blended : opaque).push_back(&part);
    }
    // A part placed at a non-finite position sorts as the farthest: a NaN
    // key would break the ordering the sort relies on.
    auto distance = [&eye](const Part* part) {
        float squared = glm::dot(part->position - eye, part->position - eye);
        return std::isfinite(squared) ? squared : std::numeric_limits<float>::max();
    };
    std::stable_sort(blended.begin(), blended.end(),
                     [&](const Part* a, const Part* b) { return distance(a) > distance(b); });
    opaque.insert(opaque.end(), blended.begin(), blended.end());
    return opaque;
}

}

void renderShadowPass(Renderer& renderer, ShadowMap& shadowMap, const std::deque<Part>& parts,
                      const glm::mat4& lightSpaceMatrix)
{
    if (parts.empty())
        return;
    shadowMap.beginDepthPass();
    for (const Part& part : parts)
        if (castsShadow(part))
            renderer.renderPartDepth(part, lightSpaceMatrix);
    shadowMap.endDepthPass();
}

void renderMainPass(Renderer& renderer, Skybox& skybox, const ShadowMap& shadowMap, const std::deque<Part>& parts,
                    const Camera& camera, GLuint framebuffer, int width, int height,
                    const glm::mat4& lightSpaceMatrix, GLuint defaultFace)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLenum colourBuffer = framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0;
    glDrawBuffer(colourBuffer);
    glReadBuffer(colourBuffer);
    glViewport(0, 0, width, height);
    glClearColor(skyClearColour.r, skyClearColour.g, skyClearColour.b, skyClearColour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::mat4 view = camera.getViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix(float(width), float(height));

    // The sky writes no depth, so it never hides a part.
    glDepthMask(GL_FALSE);
    skybox.draw(view, projection);
    glDepthMask(GL_TRUE);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skybox.cubemapTexture);
    if (renderer.mainShader) {
        renderer.mainShader->use();
        renderer.mainShader->setInt("skybox", 0);
        renderer.mainShader->setVec3("lightPos", worldLightPosition);
    }
    if (!parts.empty() && width >= 1 && height >= 1) {
        for (const Part* part : drawingOrder(parts, camera.position))
            renderer.renderPart(*part, view, projection, lightSpaceMatrix, shadowMap.depthTexture, defaultFace);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}
