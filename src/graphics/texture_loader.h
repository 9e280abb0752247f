#pragma once

#include <epoxy/gl.h>
#include <vector>

// An image file as a mipmapped 2D texture, or 0. Every step and failure is
// logged on standard output, since a missing image is otherwise invisible.
// Grey uploads as red only; grey with alpha is widened to RGBA.
GLuint loadTexture(const char* path);

// Grey-with-alpha pixels (two bytes each) spread to RGBA: grey into red,
// green and blue.
std::vector<unsigned char> expandGreyAlpha(const unsigned char* pixels, int width, int height);
