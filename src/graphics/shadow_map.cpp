/*
 * Holds two depth-only framebuffers of equal size: one for the still parts' depth and one that the
 * main pass samples. init builds both and makes the tracker forget, so the first plan redraws
 * everything. beginStillPass binds the still map, clearing it when asked. beginMovingPass copies
 * the still map into the sampled one, wholly or area by area, and leaves the sampled one bound.
 * endDepthPass returns to the default framebuffer.
 */
#include "graphics/shadow_map.h"

#include "platform/log_lines.h"

#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec2.hpp>

namespace {

// Extra texels added on each side of every copied area.
constexpr int kAreaMargin = 2;

// A depth texture of width x height as the framebuffer's only attachment;
// lookups outside it read the farthest depth.
void makeDepthTarget(GLuint& framebuffer, GLuint& texture, int width, int height)
{
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A null data pointer only allocates storage; the contents stay undefined until cleared or
    // drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float farthest[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farthest);

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // With no colour buffer to draw or read, a framebuffer with only a depth attachment can be
    // complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    // An incomplete framebuffer is only logged; init still goes on.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        logErrorLine("ERROR::FRAMEBUFFER:: Shadow Framebuffer is not complete!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace

// GL ignores the name 0, so destroying a map that was never initialised deletes nothing.
ShadowMap::~ShadowMap()
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &depthTexture);
    glDeleteFramebuffers(1, &stillFramebuffer);
    glDeleteTextures(1, &stillDepthTexture);
}

void ShadowMap::init()
{
    makeDepthTarget(framebuffer, depthTexture, width, height);
    makeDepthTarget(stillFramebuffer, stillDepthTexture, width, height);
    // The new textures hold nothing yet, so the next plan must clear and redraw the still map.
    casters.forget();
}

void ShadowMap::beginStillPass(bool clear)
{
    glViewport(0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, stillFramebuffer);
    // Without a clear, the still map keeps its earlier depth and newly settled parts are added to
    // it.
    if (clear)
        glClear(GL_DEPTH_BUFFER_BIT);
}

void ShadowMap::beginMovingPass(const ShadowWork& work)
{
    glViewport(0, 0, width, height);
    // Both maps were made alike, so the copy is exact.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (work.copyWholeMap) {
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    } else {
        for (const MapArea& area : work.copyAreas) {
            // Whole texels, with a margin for the GL's own rounding.
            const glm::ivec2 size(width, height);
            // For example, at width 2048, area.low.x = -0.5 gives 0.5 * 0.5 * 2048 = 512, minus
            // the margin is 510; area.high.x = 0.25 gives 1280, plus the margin is 1282. Both are
            // then clamped to 0..2048.
            const glm::ivec2 low = glm::clamp(glm::ivec2(glm::floor((area.low + 1.0f) * 0.5f * glm::vec2(size))) -
                                                  kAreaMargin,
                                              glm::ivec2(0), size);
            const glm::ivec2 high = glm::clamp(glm::ivec2(glm::ceil((area.high + 1.0f) * 0.5f * glm::vec2(size))) +
                                                   kAreaMargin,
                                               glm::ivec2(0), size);
            // Skips rectangles that came out empty, such as an area pressed flat against a map
            // edge by the clamp.
            if (low.x < high.x && low.y < high.y)
                glBlitFramebuffer(low.x, low.y, high.x, high.y, low.x, low.y, high.x, high.y, GL_DEPTH_BUFFER_BIT,
                                  GL_NEAREST);
        }
    }
    // Binds the sampled map for both reading and drawing, so the moving parts land over the copy.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void ShadowMap::endDepthPass()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

glm::mat4 ShadowMap::lightSpaceMatrix(const glm::vec3& lightPos)
{
    // The box spans x and y from -100 to 100 and depth from 1 to 200, as seen from lightPos toward
    // the origin.
    glm::mat4 projection = glm::ortho(-100.0f, 100.0f, -100.0f, 100.0f, 1.0f, 200.0f);
    glm::mat4 view = glm::lookAt(lightPos, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    return projection * view;
}
