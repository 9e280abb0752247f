#pragma once

#include "graphics/shader.h"
#include "world/part.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>

// Draws the parts of the world with three shared unit meshes (cube, sphere,
// wedge) and two programs: the lit main program and the shadow-pass depth
// program. Texture units: 0 sky cube map, 1 shadow depth, 2 face.
class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Loads both programs (an unreadable file throws) and uploads the meshes.
    void init();
    void renderPart(const Part& part, const glm::mat4& view, const glm::mat4& projection,
                    const glm::mat4& lightSpaceMatrix, GLuint shadowTexture, GLuint defaultFaceTexture);
    void renderPartDepth(const Part& part, const glm::mat4& lightSpaceMatrix);

    Shader* mainShader = nullptr;
    Shader* depthShader = nullptr;
    GLuint cubeVAO = 0, cubeVBO = 0;
    GLuint sphereVAO = 0, sphereVBO = 0, sphereEBO = 0;
    GLuint wedgeVAO = 0, wedgeVBO = 0;
    int sphereIndexCount = 6144;

private:
    void initCubeMesh();
    void initSphereMesh();
    void initWedgeMesh();
    void drawShape(int shape);
};
