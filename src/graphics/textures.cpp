/*
 * Turns image files into GL textures and keeps the face and GUI-image textures in graphicsState.
 * loadTexture checks that the file exists, decodes it at its own channel count, and picks the
 * upload format (grey with alpha is widened to RGBA first). It uploads with byte alignment, builds
 * mipmaps and frees the decoded pixels on every path. loadFaceTextures fills the face map from
 * faceTable and records the default face. faceTextureId falls back to that default without loading
 * anything. imageTexture caches results by name, failures included, and after a set number of
 * failures it drops the failed entries and starts counting again.
 */
#include "graphics/textures.h"

#include "graphics/graphics_state.h"
#include "graphics/image_decode.h"
#include "platform/asset_name.h"
#include "platform/log_lines.h"

#include <cstdio>
#include <stb_image.h>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Loading an image file
//-----------------------------------------------------------------------------

// Grey-with-alpha has no GL format of its own in a core context; spread the
// grey over red, green and blue.
std::vector<unsigned char> expandGreyAlpha(const unsigned char* pixels, int width, int height)
{
    // Sizes are multiplied in size_t, so the pixel count is never an int product.
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = pixels[i * 2];
        rgba[i * 4 + 3] = pixels[i * 2 + 1];
    }
    return rgba;
}

GLuint loadTexture(const char* path)
{
    // Probes for the file first, so a missing file logs its own message apart from a decode
    // failure.
    if (FILE* file = std::fopen(path, "rb"))
        std::fclose(file);
    else {
        logLine("Texture file not found: ", path);
        return 0;
    }

    int width = 0, height = 0, channels = 0;
    // Channel count 0 keeps the file's own count, which the switch below turns into a format.
    unsigned char* pixels = decodeImageFile(path, width, height, channels, 0);
    if (!pixels) {
        logLine("Texture failed to load at path: ", path, " - stbi_load returned NULL");
        return 0;
    }
    if (width == 0 || height == 0) {
        logLine("Texture has invalid size: ", width, "x", height);
        stbi_image_free(pixels);
        return 0;
    }
    logLine("Loading texture: ", path, " - Size: ", width, "x", height, ", Components: ", channels);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    GLenum format = 0;
    std::vector<unsigned char> expanded;
    const unsigned char* upload = pixels;
    // For example, a 2×2 grey-alpha image has 8 decoded bytes and is uploaded as 16 RGBA bytes
    // from the expanded copy.
    switch (channels) {
    case 1: format = GL_RED; break;
    case 2:
        format = GL_RGBA;
        expanded = expandGreyAlpha(pixels, width, height);
        upload = expanded.data();
        break;
    case 3: format = GL_RGB; break;
    case 4: format = GL_RGBA; break;
    default:
        logLine("Unsupported texture format: ", channels, " components");
        stbi_image_free(pixels);
        glDeleteTextures(1, &texture);
        return 0;
    }

    // Reading the error here clears any earlier flag, so the check after the upload reports only
    // the upload's own error.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        logLine("OpenGL error before texture creation: ", error);

    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, upload);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        logLine("OpenGL error creating texture: ", error);
        stbi_image_free(pixels);
        glDeleteTextures(1, &texture);
        return 0;
    }

    // Mipmaps are needed because the minification filter below samples them.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Freed once the upload is done; the expanded copy, if any, is freed when the function
    // returns.
    stbi_image_free(pixels);

    // Reads back the stored size to log any mismatch; the texture is returned either way.
    GLint storedWidth = 0, storedHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &storedWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &storedHeight);
    if (storedWidth != width || storedHeight != height)
        logLine("WARNING: Texture size mismatch! Expected ", width, "x", height, " but got ", storedWidth, "x",
                storedHeight);
    return texture;
}

//-----------------------------------------------------------------------------
// [SECTION] Faces
//-----------------------------------------------------------------------------

void loadFaceTextures()
{
    auto& faceTextures = graphicsState.faceTextures;
    // Starts from an empty map, so only faces that load get an entry.
    faceTextures.clear();
    for (const FaceEntry& face : faceTable) {
        GLuint texture = loadTexture(face.path);
        if (texture == 0)
            continue;
        faceTextures[face.faceName] = texture;
        logLine("Face Texture Loaded: ", face.faceName, " (ID: ", texture, ")");
    }
    // Goes through faceTextureId, which already falls back to the default face, so this is 0 only
    // when the default face itself failed.
    graphicsState.defaultFaceTexture = faceTextureId(defaultFaceName);
    if (graphicsState.defaultFaceTexture == 0)
        logLine("WARNING: Face textures failed to load! Check if face PNG files exist and are valid.");
}

// For example, "wink" with no entry returns the "classic" texture; with neither present it returns
// 0.
GLuint faceTextureId(std::string faceName)
{
    const auto& faceTextures = graphicsState.faceTextures;
    auto face = faceTextures.find(faceName);
    if (face != faceTextures.end())
        return face->second;
    auto fallback = faceTextures.find(defaultFaceName);
    return fallback != faceTextures.end() ? fallback->second : 0;
}

//-----------------------------------------------------------------------------
// [SECTION] Script GUI images
//-----------------------------------------------------------------------------

GLuint imageTexture(const std::string& name)
{
    if (!isValidAssetName(name))
        return 0;
    auto& imageTextures = graphicsState.imageTextures;
    auto cached = imageTextures.find(name);
    if (cached != imageTextures.end())
        return cached->second;
    const GLuint texture = loadTexture(("assets/images/" + name + ".png").c_str());
    // The counter is only incremented on a failure, because the && skips it otherwise. When it has
    // already reached 1024, every failed entry is erased and the count restarts at 1, which counts
    // this failure.
    if (texture == 0 && graphicsState.imageFailuresKept++ >= kImageFailuresKept) {
        std::erase_if(imageTextures, [](const auto& entry) { return entry.second == 0; });
        graphicsState.imageFailuresKept = 1;
    }
    // Successes and failures alike are stored, so a name is loaded at most once until its failure
    // is dropped.
    imageTextures[name] = texture;
    return texture;
}
