#pragma once

#include "world/avatar.h"

#include <epoxy/gl.h>
#include <map>
#include <string>
#include <vector>

// The faces heads can wear, by name, and the image each one is drawn from.
struct FaceEntry {
    std::string faceName;
    const char* path;
};
extern const std::vector<FaceEntry> faceTable;

extern std::map<std::string, GLuint> faceTextures; // filled by loadFaceTextures
extern GLuint defaultFaceTexture;                  // 0 until the faces are loaded

// Loads every face of the table; a face that fails only leaves the loader's
// own message, and a missing default face is warned about.
void loadFaceTextures();
// The texture of the face, else the default face's, else 0. No loading.
GLuint faceTextureId(std::string faceName);
