/*
 * Draws a frame's two world passes: renderShadowPass fills the shadow map from the light, then
 * renderMainPass draws the sky and the parts into the target, sampling that map's depth texture
 * through the same lightSpaceMatrix. The main pass reads whatever the map holds, so the shadow
 * pass must run first for the shadows to be this frame's.
 */
#include "graphics/world_passes.h"

void renderShadowPass(Renderer& renderer, ShadowMap& shadowMap, const std::deque<Part>& parts,
                      const glm::mat4& lightSpaceMatrix)
{
    // The maps are left as they are; the next world starts afresh.
    if (parts.empty()) {
        shadowMap.casters.forget();
        return;
    }
    ShadowWork& work = shadowMap.work;
    // The plan fills `work`; when it leaves recompose false, the map from an earlier frame still
    // stands and nothing is drawn.
    shadowMap.casters.plan(parts, lightSpaceMatrix, work);
    if (!work.recompose)
        return;
    // The still layer is begun when the plan asks for a redraw or there are still parts to add to
    // it.
    if (work.redrawStill || !work.still.batches.empty()) {
        shadowMap.beginStillPass(work.redrawStill);
        renderer.renderPartsDepth(work.still, lightSpaceMatrix);
    }
    // Moving parts are drawn on every recompose, after the still layer; endDepthPass then closes
    // the depth pass.
    shadowMap.beginMovingPass(work);
    renderer.renderPartsDepth(work.moving, lightSpaceMatrix);
    shadowMap.endDepthPass();
}

void renderMainPass(Renderer& renderer, Skybox& skybox, const ShadowMap& shadowMap, const std::deque<Part>& parts,
                    const Camera& camera, GLuint framebuffer, int width, int height,
                    const glm::mat4& lightSpaceMatrix, GLuint defaultFace)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The default framebuffer names its colour buffer GL_BACK, while a framebuffer object uses its
    // first attachment; reads are pointed at the same buffer as draws.
    const GLenum colourBuffer = framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0;
    glDrawBuffer(colourBuffer);
    glReadBuffer(colourBuffer);
    // The shadow pass can leave the viewport at the map's size, so it is set back to the target's
    // size here.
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
    // Without a main shader the uniforms are skipped, but the sky and parts are still drawn.
    if (renderer.mainShader) {
        renderer.mainShader->use();
        renderer.mainShader->setInt("skybox", 0);
        renderer.mainShader->setVec3("lightPos", worldLightPosition);
    }
    if (!parts.empty() && width >= 1 && height >= 1) {
        // The batches are culled with projection * view and ordered by camera position into
        // renderer.mainBatches, which renderParts then draws.
        collectMainBatches(parts, camera.position, projection * view, defaultFace, renderer.mainBatches);
        renderer.renderParts(renderer.mainBatches, view, projection, lightSpaceMatrix, shadowMap.depthTexture);
    }
    // Unbinding the cube map keeps the sky texture from staying on unit 0 for later drawing.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}
