#pragma once

#include <epoxy/gl.h>
#include <map>
#include <string>

// Script GUI images by name; 0 records a name that failed, which is never
// tried again.
extern std::map<std::string, GLuint> imageTextures;

// 1 to 40 bytes of ASCII letters, digits, '_' and '-': the only names that
// may become a path under "assets/images/".
bool isValidImageName(const std::string& name);

// The texture of "assets/images/<name>.png", loaded on first request and
// cached, failures included.
GLuint imageTexture(const std::string& name);
