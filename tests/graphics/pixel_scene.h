#pragma once

#include "gl_test_support.h"

#include "graphics/camera.h"
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "world/part.h"

#include <deque>
#include <glm/vec3.hpp>

// The drawing objects of an in-game frame, drawing into a small offscreen
// target. Built in the working directory, which must hold "shaders/" and
// may hold the sky faces.
class PixelScene {
public:
    static constexpr int kSize = 96;

    PixelScene();

    // One frame: shadow pass, then sky and parts through `camera`.
    void draw(const std::deque<Part>& parts, const Camera& camera, GLuint defaultFace = 0);
    // The colour where a world point lands on screen for the last drawn camera.
    glm::ivec3 at(glm::vec3 world) const;
    glm::ivec3 centre() const { return target.pixel(kSize / 2, kSize / 2); }

    Renderer renderer;
    Skybox skybox;
    ShadowMap shadowMap;
    OffscreenTarget target {kSize, kSize};

private:
    glm::mat4 lastViewProjection {1.0f};
};

// A camera `distance` away from the origin on an axis, looking at it.
Camera cameraOnAxis(glm::vec3 axis, float distance);

// What the sky looks like when no face image could be used.
bool isPlainSky(glm::ivec3 colour);
// The channel that clearly outweighs the others: 0 red, 1 green, 2 blue, -1 none.
int dominantChannel(glm::ivec3 colour);
int brightness(glm::ivec3 colour);
std::string describe(glm::ivec3 colour);

Part blockAt(glm::vec3 position, glm::vec3 colour, PartShape shape = PartShape::Block);
