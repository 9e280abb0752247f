/*
 * Loads each face image of the fixed table into a texture and looks faces up by name, falling back
 * to the default face. loadFaceTextures clears and refills the map, so it must run before lookups;
 * faceTextureId only reads it.
 */
#include "graphics/face_textures.h"

#include "graphics/texture_loader.h"
#include "platform/log_lines.h"

const std::vector<FaceEntry> faceTable = {
    {"classic", "assets/faces/face.png"},
    {"happy", "assets/faces/face-happy.png"},
    {"surprised", "assets/faces/face-surprised.png"},
    {"smirk", "assets/faces/face-smirk.png"},
    {"wink", "assets/faces/face-wink.png"},
};

std::map<std::string, GLuint> faceTextures;
GLuint defaultFaceTexture = 0;

void loadFaceTextures()
{
    faceTextures.clear();
    for (const FaceEntry& face : faceTable) {
        GLuint texture = loadTexture(face.path);
        // A face whose image fails to load is left out of the map, so lookups of it fall back to
        // the default face.
        if (texture == 0)
            continue;
        faceTextures[face.faceName] = texture;
        logLine("Face Texture Loaded: ", face.faceName, " (ID: ", texture, ")");
    }
    // Stays 0 when the default face itself failed, because its fallback lookup finds nothing too.
    defaultFaceTexture = faceTextureId(defaultFaceName);
    if (defaultFaceTexture == 0)
        logLine("WARNING: Face textures failed to load! Check if face PNG files exist and are valid.");
}

GLuint faceTextureId(std::string faceName)
{
    auto face = faceTextures.find(faceName);
    if (face != faceTextures.end())
        return face->second;
    auto fallback = faceTextures.find(defaultFaceName);
    return fallback != faceTextures.end() ? fallback->second : 0;
}
