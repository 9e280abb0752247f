#pragma once

#include "graphics/shader.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>

// The sky: a cube map of six images drawn around the eye, from the camera's
// orientation only, so it never moves with the eye.
class Skybox {
public:
    Skybox() = default;
    ~Skybox();
    Skybox(const Skybox&) = delete;
    Skybox& operator=(const Skybox&) = delete;

    // Builds the sky cube, the sky program (an unreadable file throws) and the
    // cube map from the six face files in the working directory.
    void init();
    // Faces in target order +X, -X, +Y, -Y, +Z, -Z. A face that is missing or
    // undecodable is one sky-blue texel; when the faces then differ in size or
    // are not square, all six are the sky-blue texel.
    GLuint loadCubemap(std::vector<std::string> faces);
    // Leaves depth function less and face culling on.
    void draw(const glm::mat4& view, const glm::mat4& projection);

    GLuint VAO = 0;
    GLuint VBO = 0;
    GLuint cubemapTexture = 0;
    std::unique_ptr<Shader> shader;
};

// The face files in upload order.
inline const std::vector<std::string> skyFaceFiles = {"right.jpg", "left.jpg", "top.jpg", "bottom.jpg", "front.jpg",
                                                      "back.jpg"};
