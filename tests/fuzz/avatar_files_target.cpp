// The avatar file (written from website answers) and the avatar item
// catalogue, both read from the same bytes, and the read avatar's item list
// resolved against the read catalogue.
#include "fuzz_check.h"

#include "world/avatar.h"
#include "platform/finite.h"

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

bool hasBlank(const std::string& text)
{
    for (char c : text)
        if (std::isspace(static_cast<unsigned char>(c)))
            return true;
    return false;
}

const glm::vec3 AvatarData::* const kColours[] = {
    &AvatarData::headColor, &AvatarData::torsoColor, &AvatarData::leftArmColor,
    &AvatarData::rightArmColor, &AvatarData::leftLegColor, &AvatarData::rightLegColor,
};

void checkAvatar(const std::string& text)
{
    AvatarData avatar;
    std::istringstream in(text);
    readAvatar(avatar, in);
    for (auto colour : kColours)
        FUZZ_CHECK(isFinite(avatar.*colour));
    FUZZ_CHECK(isKnownFace(avatar.face));
    FUZZ_CHECK(!hasBlank(avatar.items) && avatar.items != "-");

    // Whatever was read is saved so that it reads back the same: face and
    // items exactly, colours to the precision the file keeps.
    std::ostringstream saved;
    writeAvatar(avatar, saved);
    AvatarData again;
    std::istringstream savedIn(saved.str());
    readAvatar(again, savedIn);
    FUZZ_CHECK(again.face == avatar.face);
    FUZZ_CHECK(again.items == avatar.items);
    std::ostringstream savedAgain;
    writeAvatar(again, savedAgain);
    FUZZ_CHECK(savedAgain.str() == saved.str());
}

void checkCatalogue(const std::string& text, const std::string& items)
{
    std::istringstream in(text);
    AvatarItemCatalogue catalogue = readAvatarItems(in);
    for (const auto& [name, parts] : catalogue) {
        FUZZ_CHECK(!name.empty() && !hasBlank(name));
        for (const AvatarItemPart& part : parts) {
            FUZZ_CHECK(int(part.shape) >= 0 && int(part.shape) <= 2);
            FUZZ_CHECK(isFinite(part.size) && isFinite(part.offset) && isFinite(part.color));
            FUZZ_CHECK(std::isfinite(part.pitch) && std::isfinite(part.yaw));
        }
    }
    // Every listed name that the catalogue knows brings all its parts.
    size_t expected = 0;
    std::istringstream names(items);
    for (std::string name; std::getline(names, name, ',');) {
        auto found = catalogue.find(name);
        if (found != catalogue.end())
            expected += found->second.size();
    }
    FUZZ_CHECK(resolveAvatarItems(catalogue, items).size() == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkAvatar(text);
    AvatarData avatar;
    std::istringstream in(text);
    readAvatar(avatar, in);
    checkCatalogue(text, avatar.items);
    return 0;
}
