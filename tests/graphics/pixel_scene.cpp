/*
 * Draws one in-game frame into a kSize x kSize offscreen target and maps world points to its
 * pixels, plus colour checks used by the tests. draw runs the shadow pass and then the main pass
 * with the same light-space matrix, and records the camera's view-projection, so at() is valid
 * only after a draw.
 */
#include "pixel_scene.h"

#include "graphics/world_passes.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

PixelScene::PixelScene()
{
    renderer.init();
    skybox.init();
    shadowMap.init();
}

void PixelScene::draw(const std::deque<Part>& parts, const Camera& camera, GLuint defaultFace)
{
    // Both passes get this one matrix so the main pass samples the shadow map in the space it was
    // rendered in.
    glm::mat4 lightSpace = shadowMap.lightSpaceMatrix(worldLightPosition);
    renderShadowPass(renderer, shadowMap, parts, lightSpace);
    renderMainPass(renderer, skybox, shadowMap, parts, camera, target.framebuffer, kSize, kSize, lightSpace,
                   defaultFace);
    glFinish();
    lastViewProjection = camera.getProjectionMatrix(kSize, kSize) * camera.getViewMatrix();
}

glm::ivec3 PixelScene::at(glm::vec3 world) const
{
    glm::vec4 clip = lastViewProjection * glm::vec4(world, 1.0f);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // NDC -1..1 maps to pixels 0..kSize; for example, ndc.x 0 gives floor(0.5 * 96) = 48.
    int x = int(std::floor((ndc.x + 1.0f) * 0.5f * kSize));
    int y = int(std::floor((ndc.y + 1.0f) * 0.5f * kSize));
    return target.pixel(x, y);
}

Camera cameraOnAxis(glm::vec3 axis, float distance)
{
    // Yaw 0 looks along +X, 90 along +Z; pitch ±89 is as steep as the
    // camera goes.
    glm::vec3 look = -axis;
    float yaw = glm::degrees(std::atan2(look.z, look.x));
    // Axis (1,0,0) looks along -X, so yaw = atan2(0, -1) = 180.
    float pitch = look.y > 0.5f ? 89.0f : look.y < -0.5f ? -89.0f : 0.0f;
    if (pitch != 0.0f)
        yaw = -90.0f;
    Camera camera(axis * distance, {0, 1, 0}, yaw, pitch);
    // The eye is moved back along the camera's own front, so the origin stays centred even though
    // the pitch is 89 rather than 90.
    camera.position = -camera.front * distance;
    return camera;
}

bool isPlainSky(glm::ivec3 colour)
{
    // The colour must be within 3 of (135, 206, 235) in each channel.
    return std::abs(colour.r - 135) <= 3 && std::abs(colour.g - 206) <= 3 && std::abs(colour.b - 235) <= 3;
}

int dominantChannel(glm::ivec3 colour)
{
    for (int c = 0; c < 3; ++c)
        if (colour[c] > 2 * colour[(c + 1) % 3] + 40 && colour[c] > 2 * colour[(c + 2) % 3] + 40)
            return c;
    return -1;
}

int brightness(glm::ivec3 colour)
{
    return colour.r + colour.g + colour.b;
}

std::string describe(glm::ivec3 colour)
{
    return "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", " + std::to_string(colour.b) + ")";
}

Part blockAt(glm::vec3 position, glm::vec3 colour, PartShape shape)
{
    Part part;
    part.position = position;
    part.color = colour;
    part.shape = shape;
    return part;
}
