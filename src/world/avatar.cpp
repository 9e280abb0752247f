/*
 * Reads and writes the avatar file and the catalogue of accessory items, and turns an item list
 * into the parts a character wears. The avatar file holds six colour lines in kColorFields order,
 * then the face, then the item list, with "-" for no items; readAvatar and writeAvatar keep that
 * order in step. resolveAvatarItems looks up each comma-separated name in the catalogue, and
 * applyAccessories hands the result to the character.
 */
#include "world/avatar.h"

#include "platform/character_cut.h"
#include "platform/log_lines.h"
#include "platform/finite.h"
#include "platform/private_files.h"
#include "world/character.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

const char* const kFaceNames[] = {"classic", "happy", "surprised", "smirk", "wink"};
constexpr const char* kNoItems = "-";

// Member pointers in file order: reading and writing walk this same array, so its order is the
// file's line order.
glm::vec3 AvatarData::* const kColorFields[] = {
    &AvatarData::headColor, &AvatarData::torsoColor, &AvatarData::leftArmColor,
    &AvatarData::rightArmColor, &AvatarData::leftLegColor, &AvatarData::rightLegColor,
};

PartShape shapeFromWord(const std::string& word)
{
    if (word == "sphere")
        return PartShape::Ball;
    if (word == "wedge")
        return PartShape::Wedge;
    return PartShape::Block;
}

// Three words of the avatar file into one colour. Anything but three finite
// numbers leaves the colour as it was: "nan" or "inf" in a colour would
// spread into every frame that draws the character.
void readColour(std::istream& file, glm::vec3& colour)
{
    std::string words[3];
    if (!(file >> words[0] >> words[1] >> words[2]))
        return;
    glm::vec3 read;
    for (int i = 0; i < 3; ++i) {
        const char* end = words[i].data() + words[i].size();
        auto [stop, problem] = std::from_chars(words[i].data(), end, read[i]);
        // stop != end refuses a word with trailing text such as "0.5x". The three words are taken
        // from the stream even when refused, so the next colour still starts at the next three
        // words.
        if (problem != std::errc() || stop != end)
            return;
    }
    if (isFinite(read))
        colour = read;
}

}

bool isKnownFace(const std::string& name)
{
    for (const char* face : kFaceNames) {
        if (name == face)
            return true;
    }
    return false;
}

std::string validFaceName(const std::string& name)
{
    return isKnownFace(name) ? name : defaultFaceName;
}

AvatarItemCatalogue loadAvatarItems(const std::string& path)
{
    std::ifstream file(path);
    if (!file.is_open()) {
        logLine("Avatar items not found: ", path);
        return {};
    }
    return readAvatarItems(file);
}

AvatarItemCatalogue readAvatarItems(std::istream& in)
{
    AvatarItemCatalogue catalogue;
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        // A blank line gives no first word; a first word starting with '#' marks a comment.
        if (!(words >> first) || first[0] == '#')
            continue;
        // An item line is "item <word> <name>", and the middle word is not used. Part lines that
        // come before the first item line have no current item and are dropped.
        if (first == "item") {
            std::string ignored, name;
            if (words >> ignored >> name) {
                current = name;
                // Creates the entry before any part line is read, so an item with no parts still
                // resolves (to nothing); a repeated name adds its parts to the same entry.
                catalogue[current];
            }
        } else if (first == "part" && !current.empty()) {
            std::string shapeWord;
            AvatarItemPart part;
            // A part line is "part <shape> sx sy sz ox oy oz pitch yaw r g b"; a line that runs
            // short of any number adds nothing. Any shape word other than "sphere" or "wedge"
            // gives a block.
            if (words >> shapeWord >> part.size.x >> part.size.y >> part.size.z >> part.offset.x >> part.offset.y
                >> part.offset.z >> part.pitch >> part.yaw >> part.color.r >> part.color.g >> part.color.b) {
                part.shape = shapeFromWord(shapeWord);
                catalogue[current].push_back(part);
            }
        }
    }
    return catalogue;
}

std::vector<AvatarItemPart> resolveAvatarItems(const AvatarItemCatalogue& catalogue, const std::string& items)
{
    std::vector<AvatarItemPart> parts;
    size_t start = 0;
    // Names run between commas: "hat,cape" yields hat's parts and then cape's. An empty or unknown
    // name adds nothing, and a repeated name adds its parts twice.
    while (start < items.size()) {
        size_t comma = items.find(',', start);
        std::string name = items.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto found = catalogue.find(name);
        if (found != catalogue.end())
            parts.insert(parts.end(), found->second.begin(), found->second.end());
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

void applyAccessories(Character* character, const AvatarItemCatalogue& catalogue, const std::string& items)
{
    if (character == nullptr)
        return;
    character->setAccessories(items, resolveAvatarItems(catalogue, items));
}

void loadAvatar(AvatarData& avatar, const FileInFolder& file)
{
    std::string text, error;
    if (!readRegularFile(file, kMaxAvatarFileBytes, text, error)) {
        if (!error.empty())
            logLine("WARNING: ", error);
        return;
    }
    std::istringstream in(text);
    readAvatar(avatar, in);
    logLine("Avatar loaded from ", file.shown);
}

void readAvatar(AvatarData& avatar, std::istream& in)
{
    for (auto field : kColorFields)
        readColour(in, avatar.*field);
    std::string face, items;
    in >> face >> items;
    avatar.face = validFaceName(face);
    // "-" is what writeAvatar writes for no items, because >> can't read back an empty word. A
    // longer list is cut to kItemListBytes at a character boundary.
    avatar.items = items == kNoItems ? "" : cutToWholeCharacters(items, kItemListBytes);
}

bool saveAvatar(const AvatarData& avatar, const FileInFolder& file, std::string& error)
{
    // Replaced in one step: a link planted in its place is replaced, not
    // followed, and a failed write leaves the last avatar whole.
    std::ostringstream text;
    writeAvatar(avatar, text);
    // The size is measured before writing, so an avatar too big to load again is never saved.
    if (text.str().size() > kMaxAvatarFileBytes) {
        error = "Not writing " + file.shown + ": the avatar is larger than " + std::to_string(kMaxAvatarFileBytes)
            + " bytes.";
        return false;
    }
    return writeFileAtomically(file, text.str(), 0644, error);
}

void writeAvatar(const AvatarData& avatar, std::ostream& out)
{
    for (auto field : kColorFields) {
        const glm::vec3& color = avatar.*field;
        out << color.r << ' ' << color.g << ' ' << color.b << '\n';
    }
    // An invalid face is written as the default, and an empty item list as "-", so every line
    // holds a word.
    out << validFaceName(avatar.face) << '\n' << (avatar.items.empty() ? kNoItems : avatar.items) << '\n';
}
