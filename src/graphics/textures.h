#pragma once

// Textures made from image files: the loader, the faces heads wear and the
// images of script GUIs. The loaded textures are kept in graphicsState.
//
// [SECTION] Loading an image file
// [SECTION] Faces
// [SECTION] Script GUI images

#include "world/avatar.h"

#include <epoxy/gl.h>
#include <string>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] Loading an image file
//-----------------------------------------------------------------------------

// An image file as a mipmapped 2D texture, or 0. Every step and failure is
// logged on standard output, since a missing image is otherwise invisible.
// Grey uploads as red only; grey with alpha is widened to RGBA.
GLuint loadTexture(const char* path);

// Grey-with-alpha pixels (two bytes each) spread to RGBA: grey into red,
// green and blue.
std::vector<unsigned char> expandGreyAlpha(const unsigned char* pixels, int width, int height);

//-----------------------------------------------------------------------------
// [SECTION] Faces
//-----------------------------------------------------------------------------

// The faces heads can wear, by name, and the image each one is drawn from.
struct FaceEntry {
    std::string faceName;
    const char* path;
};
inline const std::vector<FaceEntry> faceTable = {
    {"classic", "assets/faces/face.png"},
    {"happy", "assets/faces/face-happy.png"},
    {"surprised", "assets/faces/face-surprised.png"},
    {"smirk", "assets/faces/face-smirk.png"},
    {"wink", "assets/faces/face-wink.png"},
};

// Loads every face of the table into graphicsState.faceTextures; a face that
// fails only leaves the loader's own message, and a missing default face is
// warned about.
void loadFaceTextures();
// The texture of the face, else the default face's, else 0. No loading.
GLuint faceTextureId(std::string faceName);

//-----------------------------------------------------------------------------
// [SECTION] Script GUI images
//-----------------------------------------------------------------------------

// The texture of "assets/images/<name>.png", loaded on first request and
// cached in graphicsState.imageTextures, failures included (as 0, not tried
// again) up to kImageFailuresKept of them: past that the failures are
// forgotten and start over, so scripts naming image after missing image
// can't grow the cache. A name isValidAssetName refuses is 0 at once and
// never kept.
constexpr size_t kImageFailuresKept = 1024;
GLuint imageTexture(const std::string& name);
