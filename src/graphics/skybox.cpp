/*
 * Draws the sky as a 36-vertex cube around the eye, textured with a cube map built from six image
 * files. init uploads the cube, loads the sky program through chooseShaderFiles and builds the
 * cube map. Each face that is missing or fails to decode becomes one sky-blue texel. If the six
 * faces are not squares of one size, all six fall back to that texel, so the map always stays a
 * complete cube. draw binds the cube map to unit 0, the unit the sampler was set to in init, and
 * uses only the rotation of the view.
 */
#include "graphics/skybox.h"

#include "graphics/image_decode.h"
#include "platform/log_lines.h"

#include <array>
#include <memory>
#include <stb_image.h>

namespace {

// Corners at ±1, wound so that the inside faces the eye.
constexpr float kSkyCube[] = {
    -1, 1, -1, -1, -1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, // -Z
    -1, -1, 1, -1, -1, -1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, // -X
    1, -1, -1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1,       // +X
    -1, -1, 1, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1, 1,       // +Z
    -1, 1, -1, 1, 1, -1, 1, 1, 1, 1, 1, 1, -1, 1, 1, -1, 1, -1,       // +Y
    -1, -1, -1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, -1, 1, 1, -1, 1, // -Y
};
// 36 vertices × 3 floats × 4 bytes = 432, matching the vertex count that draw passes to
// glDrawArrays.
static_assert(sizeof(kSkyCube) == 432);

const unsigned char kSkyBlue[3] = {135, 206, 235};

// Frees the decoded pixels with stb's own free function.
struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

// One decoded face, always three channels: the upload is RGB, so a grey or
// alpha face must not make it read past the decoded pixels.
struct SkyFace {
    // Null when decoding failed; width and height then stay 1 and data() points at the one
    // sky-blue texel.
    std::unique_ptr<unsigned char, StbFree> pixels;
    int width = 1;
    int height = 1;
    const unsigned char* data() const { return pixels ? pixels.get() : kSkyBlue; }
};

SkyFace decodeFace(const std::string& path)
{
    SkyFace face;
    int width = 0, height = 0, channels = 0;
    // Asks for 3 channels, matching the GL_RGB upload.
    face.pixels.reset(decodeImageFile(path.c_str(), width, height, channels, 3));
    if (face.pixels) {
        face.width = width;
        face.height = height;
    }
    return face;
}

// A cube map is only complete when its six faces are squares of one size;
// otherwise the whole sky samples black.
bool facesFormOneCube(const std::array<SkyFace, 6>& faces)
{
    // For example, five 512×512 faces and one failed face (1×1) fail this check, and the whole sky
    // turns plain blue.
    for (const SkyFace& face : faces)
        if (face.width != face.height || face.width != faces[0].width)
            return false;
    return true;
}

} // namespace

Skybox::~Skybox()
{
    glDeleteVertexArrays(1, &VAO);
    glDeleteBuffers(1, &VBO);
}

void Skybox::init()
{
    glGenVertexArrays(1, &VAO);
    glGenBuffers(1, &VBO);
    glBindVertexArray(VAO);
    glBindBuffer(GL_ARRAY_BUFFER, VBO);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kSkyCube), kSkyCube, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Position only: three floats per vertex, tightly packed.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);

    ShaderFiles files = chooseShaderFiles("skybox_vertex.glsl", "skybox_fragment.glsl");
    // Throws when a shader file cannot be read, leaving shader null.
    shader = std::make_unique<Shader>(files.vertex.c_str(), files.fragment.c_str());

    cubemapTexture = loadCubemap(skyFaceFiles);

    shader->use();
    // Sampler unit 0 matches the glActiveTexture(GL_TEXTURE0) call in draw.
    shader->setInt("skybox", 0);
}

GLuint Skybox::loadCubemap(std::vector<std::string> faces)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);

    std::array<SkyFace, 6> decoded;
    // At most six names are used. With fewer than six, the rest stay 1×1, so the size check fails
    // unless every face failed.
    for (size_t i = 0; i < decoded.size() && i < faces.size(); ++i)
        decoded[i] = decodeFace(faces[i]);
    if (!facesFormOneCube(decoded)) {
        logLine("WARNING: Sky faces differ in size or are not square; using the plain sky colour.");
        for (SkyFace& face : decoded)
            face = SkyFace {};
    }

    // RGB rows are width × 3 bytes and need not be a multiple of 4; a 1×1 face is 3 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < decoded.size(); ++i) {
        // The six cube-map face targets are consecutive enums, so index i selects the i-th face in
        // +X, -X, +Y, -Y, +Z, -Z order.
        glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), 0, GL_RGB, decoded[i].width, decoded[i].height, 0,
                     GL_RGB, GL_UNSIGNED_BYTE, decoded[i].data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    return texture;
}

void Skybox::draw(const glm::mat4& view, const glm::mat4& projection)
{
    // LEQUAL lets sky fragments pass where their depth equals the stored depth.
    glDepthFunc(GL_LEQUAL);
    // Culling is off so the cube draws as seen from inside, whatever its winding.
    glDisable(GL_CULL_FACE);
    shader->use();
    // Rotation only: the sky stays put however far the eye moves.
    shader->setMat4("view", glm::mat4(glm::mat3(view)));
    shader->setMat4("projection", projection);
    glBindVertexArray(VAO);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubemapTexture);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
}
