#pragma once

#include "platform/file_in_folder.h"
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

// The longest item list a character wears: what the game's player list
// carries for every player. The player sees their own character dressed as
// the others see it, and a list sent longer (a website's answer, an old
// avatar file) costs no more parts to pose and draw each frame.
constexpr size_t kItemListBytes = 63;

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

// The avatar file holds eight short lines; the cap leaves room for a long
// list of items, and a file past it is refused unread.
constexpr size_t kMaxAvatarFileBytes = 65536;

// Reads the avatar file as readRegularFile reads (no link followed, no wait
// on a FIFO, at most kMaxAvatarFileBytes); a file that is missing or refused
// (logged) leaves the avatar as it was.
void loadAvatar(AvatarData& avatar, const FileInFolder& file);
// Replaces the avatar file in one step; an avatar whose file would pass the
// cap is not saved. False with an English reason naming the file.
bool saveAvatar(const AvatarData& avatar, const FileInFolder& file, std::string& error);
// The avatar file's text, read and written.
void readAvatar(AvatarData& avatar, std::istream& in);
void writeAvatar(const AvatarData& avatar, std::ostream& out);
