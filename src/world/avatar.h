#pragma once

#include "world/character.h"

#include <glm/vec3.hpp>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// What makes a character look like its player.
struct AvatarData {
    glm::vec3 headColor {0.8f, 0.6f, 0.4f};
    glm::vec3 torsoColor {0.2f, 0.4f, 0.8f};
    glm::vec3 leftArmColor {0.8f, 0.6f, 0.4f};
    glm::vec3 rightArmColor {0.8f, 0.6f, 0.4f};
    glm::vec3 leftLegColor {0.2f, 0.6f, 0.2f};
    glm::vec3 rightLegColor {0.2f, 0.6f, 0.2f};
    std::string face = "classic";
    std::string items; // comma-separated item names
};

using AvatarItemCatalogue = std::map<std::string, std::vector<AvatarItemPart>>;

// The face a head wears when its own is unknown or missing.
inline const std::string defaultFaceName = "classic";

bool isKnownFace(const std::string& name);
std::string validFaceName(const std::string& name);

AvatarItemCatalogue loadAvatarItems(const std::string& path);
AvatarItemCatalogue readAvatarItems(std::istream& in);
std::vector<AvatarItemPart> resolveAvatarItems(const AvatarItemCatalogue& catalogue, const std::string& items);
// Dresses the character in the items the catalogue knows; a null character
// is left alone.
void applyAccessories(Character* character, const AvatarItemCatalogue& catalogue, const std::string& items);

void loadAvatar(AvatarData& avatar, const std::string& path);
void saveAvatar(const AvatarData& avatar, const std::string& path);
// The avatar file's text, read and written.
void readAvatar(AvatarData& avatar, std::istream& in);
void writeAvatar(const AvatarData& avatar, std::ostream& out);
