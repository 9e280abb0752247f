#pragma once

#include "graphics/camera.h"

#include <epoxy/gl.h>
#include <cstddef>
#include <map>
#include <string>

// The graphics layer's process-wide values, in one place. Each field keeps
// the name it had as a variable of its own. Nothing starts it over: the
// textures belong to the one GL context, which lives as long as the process.
struct GraphicsState {
    // The one view camera: moved by the character's follow and the mouse
    // look, read by drawing, picking, name tags and the debug overlay.
    Camera mainCamera {glm::vec3(0.0f, 5.0f, 10.0f), glm::vec3(0.0f, 1.0f, 0.0f), -90.0f, 0.0f};
    // Face textures by face name, filled by loadFaceTextures.
    std::map<std::string, GLuint> faceTextures;
    GLuint defaultFaceTexture = 0; // 0 until the faces are loaded
    // Script GUI images by name; 0 records a name that failed. Scripts
    // choose the names, so failures are kept only up to a count.
    std::map<std::string, GLuint> imageTextures;
    size_t imageFailuresKept = 0;
};

extern GraphicsState graphicsState;
