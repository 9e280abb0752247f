#pragma once

#include <epoxy/gl.h>
#include <map>
#include <string>

// Script GUI images by name; 0 records a name that failed, which is never
// tried again.
extern std::map<std::string, GLuint> imageTextures;

// The texture of "assets/images/<name>.png", loaded on first request and
// cached, failures included; a name isValidAssetName refuses is a failure.
GLuint imageTexture(const std::string& name);
