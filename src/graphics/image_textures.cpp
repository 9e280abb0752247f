/*
 * Loads script GUI images by name once, caching every outcome in imageTextures so that a failed or
 * refused name returns 0 without another load.
 */
#include "graphics/image_textures.h"

#include "graphics/texture_loader.h"
#include "platform/asset_name.h"

std::map<std::string, GLuint> imageTextures;

GLuint imageTexture(const std::string& name)
{
    auto cached = imageTextures.find(name);
    if (cached != imageTextures.end())
        return cached->second;
    GLuint texture = 0;
    if (isValidAssetName(name))
        texture = loadTexture(("assets/images/" + name + ".png").c_str());
    imageTextures[name] = texture;
    return texture;
}
