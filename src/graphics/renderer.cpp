#include "graphics/renderer.h"

#include "graphics/part_meshes.h"
#include "platform/log_lines.h"

#include <cstddef>
#include <glm/gtc/matrix_inverse.hpp>
#include <vector>

namespace {

constexpr GLint kSkyUnit = 0;
constexpr GLint kShadowUnit = 1;
constexpr GLint kFaceUnit = 2;

// Fills the bound vertex array's buffer and points attributes 0 (position)
// and 1 (normal) at it.
void uploadVertices(GLuint vbo, const std::vector<MeshVertex>& vertices)
{
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(1);
}

// The part's values as vertex attributes, from location 2 on (0 and 1 are
// the mesh's position and normal), in the order the programs declare them.
struct InstanceAttribute {
    GLuint location;
    GLint floats;
    size_t offset;
};
const InstanceAttribute kInstanceAttributes[] = {
    {2, 4, offsetof(PartInstance, model) + 0 * sizeof(glm::vec4)},
    {3, 4, offsetof(PartInstance, model) + 1 * sizeof(glm::vec4)},
    {4, 4, offsetof(PartInstance, model) + 2 * sizeof(glm::vec4)},
    {5, 4, offsetof(PartInstance, model) + 3 * sizeof(glm::vec4)},
    {6, 3, offsetof(PartInstance, normalMatrix) + 0 * sizeof(glm::vec3)},
    {7, 3, offsetof(PartInstance, normalMatrix) + 1 * sizeof(glm::vec3)},
    {8, 3, offsetof(PartInstance, normalMatrix) + 2 * sizeof(glm::vec3)},
    {9, 4, offsetof(PartInstance, colour)},
    {10, 3, offsetof(PartInstance, size)},
    {11, 1, offsetof(PartInstance, reflectance)},
    {12, 1, offsetof(PartInstance, showsFace)},
};

// Points the per-instance attributes of the bound vertex array at a run of
// instances in the bound array buffer. The GL has no base instance before
// 4.2, so each batch moves the pointers instead.
void pointInstanceAttributes(int first)
{
    const size_t base = size_t(first) * sizeof(PartInstance);
    for (const InstanceAttribute& attribute : kInstanceAttributes)
        glVertexAttribPointer(attribute.location, attribute.floats, GL_FLOAT, GL_FALSE, sizeof(PartInstance),
                              reinterpret_cast<void*>(base + attribute.offset));
}

// The part's values step once per instance, not per vertex.
void enableInstanceAttributes(GLuint instanceBuffer)
{
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    pointInstanceAttributes(0);
    for (const InstanceAttribute& attribute : kInstanceAttributes) {
        glEnableVertexAttribArray(attribute.location);
        glVertexAttribDivisor(attribute.location, 1);
    }
}

void makeFlatMesh(GLuint& vao, GLuint& vbo, const std::vector<MeshVertex>& vertices, GLuint instanceBuffer)
{
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    uploadVertices(vbo, vertices);
    enableInstanceAttributes(instanceBuffer);
    glBindVertexArray(0);
}

// Probes the vertex file to pick the folder, logs the choice, then builds
// the program from the pair.
std::unique_ptr<Shader> loadProgram(const char* label, const char* compileLine, const char* vertexName, const char* fragmentName)
{
    ShaderFiles files = chooseShaderFiles(vertexName, fragmentName);
    if (files.foundHere)
        logLine(label, " vertex shader found at: ", files.vertex);
    else
        logLine(label, " vertex shader not found at: shaders/", vertexName, " trying ../../");
    logLine(compileLine);
    return std::make_unique<Shader>(files.vertex.c_str(), files.fragment.c_str());
}

bool faceBindWarningShown = false;

} // namespace

Renderer::~Renderer()
{
    glDeleteVertexArrays(1, &cubeVAO);
    glDeleteBuffers(1, &cubeVBO);
    glDeleteVertexArrays(1, &sphereVAO);
    glDeleteBuffers(1, &sphereVBO);
    glDeleteBuffers(1, &sphereEBO);
    glDeleteVertexArrays(1, &wedgeVAO);
    glDeleteBuffers(1, &wedgeVBO);
    glDeleteBuffers(1, &mainInstanceVBO);
    glDeleteBuffers(1, &depthInstanceVBO);
}

void Renderer::init()
{
    logLine("Renderer::init() starting...");
    mainShader = loadProgram("Main", "Compiling Main Shader...", "vertex.glsl", "fragment.glsl");

    // Each sampler gets its unit once, here: a sampler left at its default
    // unit 0 would share it with the sky's cube map, and a program whose
    // samplers of different types share a unit draws nothing.
    mainShader->use();
    mainShader->setInt("skybox", kSkyUnit);
    mainShader->setInt("shadowMap", kShadowUnit);
    mainShader->setInt("faceTexture", kFaceUnit);

    depthShader = loadProgram("Shadow", "Compiling Depth Shader...", "shadow_depth_vertex.glsl",
                              "shadow_depth_fragment.glsl");

    logLine("Initializing Meshes...");
    glGenBuffers(1, &mainInstanceVBO);
    glGenBuffers(1, &depthInstanceVBO);
    initCubeMesh();
    initSphereMesh();
    initWedgeMesh();
    logLine("Renderer::init() done.");
}

void Renderer::initCubeMesh()
{
    makeFlatMesh(cubeVAO, cubeVBO, cubeMeshVertices(), mainInstanceVBO);
}

void Renderer::initWedgeMesh()
{
    makeFlatMesh(wedgeVAO, wedgeVBO, wedgeMeshVertices(), mainInstanceVBO);
}

void Renderer::initSphereMesh()
{
    SphereMesh sphere = buildSphereMesh();
    glGenVertexArrays(1, &sphereVAO);
    glGenBuffers(1, &sphereVBO);
    glGenBuffers(1, &sphereEBO);
    glBindVertexArray(sphereVAO);
    uploadVertices(sphereVBO, sphere.vertices);
    // Uploaded while the vertex array is bound, so the array keeps it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sphereEBO);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sphere.indices.size() * sizeof(uint32_t)), sphere.indices.data(),
                 GL_STATIC_DRAW);
    sphereIndexCount = int(sphere.indices.size());
    enableInstanceAttributes(mainInstanceVBO);
    glBindVertexArray(0);
}

void Renderer::uploadInstances(GLuint buffer, const PartBatches& parts)
{
    // A fresh store every frame, so that the GL need not wait for the last
    // frame's draws to finish reading the old one.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(parts.instances.size() * sizeof(PartInstance)), parts.instances.data(),
                 GL_STREAM_DRAW);
}

// Draws the batch's instances from the array buffer bound by uploadInstances.
void Renderer::drawBatch(const PartBatch& batch)
{
    switch (batch.mesh) {
    case PartMesh::Sphere:
        glBindVertexArray(sphereVAO);
        pointInstanceAttributes(batch.first);
        glDrawElementsInstanced(GL_TRIANGLES, sphereIndexCount, GL_UNSIGNED_INT, nullptr, batch.count);
        break;
    case PartMesh::Wedge:
        glBindVertexArray(wedgeVAO);
        pointInstanceAttributes(batch.first);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 24, batch.count);
        break;
    case PartMesh::Cube:
        glBindVertexArray(cubeVAO);
        pointInstanceAttributes(batch.first);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 36, batch.count);
        break;
    }
}

void Renderer::renderParts(const PartBatches& parts, const glm::mat4& view, const glm::mat4& projection,
                           const glm::mat4& lightSpaceMatrix, GLuint shadowTexture)
{
    if (parts.batches.empty())
        return;
    mainShader->use();
    mainShader->setMat4("view", view);
    mainShader->setMat4("projection", projection);
    mainShader->setMat4("lightSpaceMatrix", lightSpaceMatrix);
    mainShader->setVec3("viewPos", glm::vec3(glm::inverse(view)[3]));
    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    uploadInstances(mainInstanceVBO, parts);

    for (const PartBatch& batch : parts.batches) {
        if (batch.faceTexture != 0) {
            glActiveTexture(GL_TEXTURE0 + kFaceUnit);
            glBindTexture(GL_TEXTURE_2D, batch.faceTexture);
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            if (GLuint(bound) != batch.faceTexture && !faceBindWarningShown) {
                logErrorLine("WARNING: Face texture not bound correctly! Expected ", batch.faceTexture, " but got ",
                             bound);
                faceBindWarningShown = true;
            }
        }
        if (batch.blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glEnable(GL_CULL_FACE);
        }
        drawBatch(batch);
    }

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void Renderer::renderPartsDepth(const PartBatches& parts, const glm::mat4& lightSpaceMatrix)
{
    if (parts.batches.empty())
        return;
    depthShader->use();
    depthShader->setMat4("lightSpaceMatrix", lightSpaceMatrix);
    uploadInstances(depthInstanceVBO, parts);
    for (const PartBatch& batch : parts.batches)
        drawBatch(batch);
    glBindVertexArray(0);
}
