#include "graphics/image_textures.h"

#include "graphics/texture_loader.h"

#include <algorithm>

std::map<std::string, GLuint> imageTextures;

namespace {
bool isNameByte(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '-';
}
} // namespace

bool isValidImageName(const std::string& name)
{
    return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), isNameByte);
}

GLuint imageTexture(const std::string& name)
{
    auto cached = imageTextures.find(name);
    if (cached != imageTextures.end())
        return cached->second;
    GLuint texture = 0;
    if (isValidImageName(name))
        texture = loadTexture(("assets/images/" + name + ".png").c_str());
    imageTextures[name] = texture;
    return texture;
}
