#pragma once

#include "graphics/part_batches.h"
#include "graphics/shader.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <memory>

// Draws the parts of the world with three shared unit meshes (cube, sphere,
// wedge) and two programs: the lit main program and the shadow-pass depth
// program. Each batch of parts is one instanced draw, whatever the number of
// parts in it. Texture units: 0 sky cube map, 1 shadow depth, 2 face.
class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Loads both programs (an unreadable file throws) and uploads the meshes.
    void init();
    // Into the bound framebuffer, batch after batch: opaque batches with
    // depth writes and culling, blended ones over them without either.
    void renderParts(const PartBatches& parts, const glm::mat4& view, const glm::mat4& projection,
                     const glm::mat4& lightSpaceMatrix, GLuint shadowTexture);
    void renderPartsDepth(const PartBatches& parts, const glm::mat4& lightSpaceMatrix);

    std::unique_ptr<Shader> mainShader;
    std::unique_ptr<Shader> depthShader;
    GLuint cubeVAO = 0, cubeVBO = 0;
    GLuint sphereVAO = 0, sphereVBO = 0, sphereEBO = 0;
    GLuint wedgeVAO = 0, wedgeVBO = 0;
    // One per pass, refilled every frame.
    GLuint mainInstanceVBO = 0, depthInstanceVBO = 0;
    int sphereIndexCount = 6144;

    // The main pass's batches, kept here so that their storage lasts from
    // frame to frame (the shadow map keeps its own).
    PartBatches mainBatches;

private:
    void initCubeMesh();
    void initSphereMesh();
    void initWedgeMesh();
    void uploadInstances(GLuint buffer, const PartBatches& parts);
    void drawBatch(const PartBatch& batch);
};
