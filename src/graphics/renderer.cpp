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

void makeFlatMesh(GLuint& vao, GLuint& vbo, const std::vector<MeshVertex>& vertices)
{
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    uploadVertices(vbo, vertices);
    glBindVertexArray(0);
}

// Probes the vertex file to pick the folder, logs the choice, then builds
// the program from the pair.
Shader* loadProgram(const char* label, const char* compileLine, const char* vertexName, const char* fragmentName)
{
    ShaderFiles files = chooseShaderFiles(vertexName, fragmentName);
    if (files.foundHere)
        logLine(label, " vertex shader found at: ", files.vertex);
    else
        logLine(label, " vertex shader not found at: shaders/", vertexName, " trying ../../");
    logLine(compileLine);
    return new Shader(files.vertex.c_str(), files.fragment.c_str());
}

bool faceBindWarningShown = false;

} // namespace

Renderer::~Renderer()
{
    delete mainShader;
    delete depthShader;
    glDeleteVertexArrays(1, &cubeVAO);
    glDeleteBuffers(1, &cubeVBO);
    glDeleteVertexArrays(1, &sphereVAO);
    glDeleteBuffers(1, &sphereVBO);
    glDeleteBuffers(1, &sphereEBO);
    glDeleteVertexArrays(1, &wedgeVAO);
    glDeleteBuffers(1, &wedgeVBO);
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
    initCubeMesh();
    initSphereMesh();
    initWedgeMesh();
    logLine("Renderer::init() done.");
}

void Renderer::initCubeMesh()
{
    makeFlatMesh(cubeVAO, cubeVBO, cubeMeshVertices());
}

void Renderer::initWedgeMesh()
{
    makeFlatMesh(wedgeVAO, wedgeVBO, wedgeMeshVertices());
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
    glBindVertexArray(0);
}

void Renderer::drawShape(int shape)
{
    switch (shape) {
    case PartShape::Ball:
        glBindVertexArray(sphereVAO);
        glDrawElements(GL_TRIANGLES, sphereIndexCount, GL_UNSIGNED_INT, nullptr);
        break;
    case PartShape::Wedge:
        glBindVertexArray(wedgeVAO);
        glDrawArrays(GL_TRIANGLES, 0, 24);
        break;
    default:
        // Cylinders and unknown shapes have no mesh of their own.
        glBindVertexArray(cubeVAO);
        glDrawArrays(GL_TRIANGLES, 0, 36);
        break;
    }
    glBindVertexArray(0);
}

void Renderer::renderPart(const Part& part, const glm::mat4& view, const glm::mat4& projection,
                          const glm::mat4& lightSpaceMatrix, GLuint shadowTexture, GLuint defaultFaceTexture)
{
    mainShader->use();
    mainShader->setMat4("view", view);
    mainShader->setMat4("projection", projection);
    mainShader->setMat4("lightSpaceMatrix", lightSpaceMatrix);
    mainShader->setVec3("color", part.color);
    mainShader->setFloat("transparency", part.transparency);
    mainShader->setFloat("reflectance", part.reflectance);

    const bool isHead = part.name == "Head";
    const GLuint faceTexture = isHead && part.faceTexId != 0 ? part.faceTexId : defaultFaceTexture;
    const bool showFace = part.hasFace || isHead;
    mainShader->setFloat("isCamera", showFace ? 1.0f : 0.0f);
    mainShader->setInt("shadowMap", kShadowUnit);

    const bool faceBound = showFace && faceTexture != 0;
    if (faceBound) {
        mainShader->setFloat("hasTexture", 1.0f);
        mainShader->setInt("faceTexture", kFaceUnit);
        glActiveTexture(GL_TEXTURE0 + kFaceUnit);
        glBindTexture(GL_TEXTURE_2D, faceTexture);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (GLuint(bound) != faceTexture && !faceBindWarningShown) {
            logErrorLine("WARNING: Face texture not bound correctly! Expected ", faceTexture, " but got ", bound);
            faceBindWarningShown = true;
        }
    } else {
        mainShader->setFloat("hasTexture", 0.0f);
    }

    mainShader->setVec3("viewPos", glm::vec3(glm::inverse(view)[3]));
    mainShader->setMat4("model", partModelMatrix(part));
    mainShader->setVec3("partSize", part.size);

    glActiveTexture(GL_TEXTURE0 + kShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    if (faceBound) {
        glActiveTexture(GL_TEXTURE0 + kFaceUnit);
        glBindTexture(GL_TEXTURE_2D, faceTexture);
    }

    if (part.transparency > 0.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    drawShape(part.shape);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

void Renderer::renderPartDepth(const Part& part, const glm::mat4& lightSpaceMatrix)
{
    depthShader->use();
    depthShader->setMat4("lightSpaceMatrix", lightSpaceMatrix);
    depthShader->setMat4("model", partModelMatrix(part));
    drawShape(part.shape);
}
