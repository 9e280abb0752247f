/*
 * Fetches the signed-in user's avatar from the web service and applies it. requestAvatar makes the
 * HTTP call. applyAvatarAnswer checks the answer, reads six colours, a face and an accessory list
 * into worldState.ownAvatar, and then saves that avatar to the runtime folder. fetchAvatar runs
 * these two steps one after the other on the calling thread.
 */
#include "web/avatar_download.h"

#include "platform/character_cut.h"
#include "platform/log_lines.h"
#include "web/http_client.h"
#include "web/json_fields.h"
#include "web/runtime_environment.h"
#include "world/avatar.h"
#include "world/world_state.h"

#include <glm/gtc/type_ptr.hpp>
#include <glm/vec3.hpp>

namespace {

// Through its member pointer, one loop can fill each of the six colour fields from its JSON key.
struct ColourMember {
    const char* key;
    glm::vec3 AvatarData::*field;
};

const ColourMember kColourMembers[] = {
    {"headColor", &AvatarData::headColor},         {"torsoColor", &AvatarData::torsoColor},
    {"leftArmColor", &AvatarData::leftArmColor},   {"rightArmColor", &AvatarData::rightArmColor},
    {"leftLegColor", &AvatarData::leftLegColor},   {"rightLegColor", &AvatarData::rightLegColor},
};

}

std::string requestAvatar(const std::string& token, const std::string& webBase)
{
    return httpGet(webBase + "/api/avatar", token);
}

void fetchAvatar(const std::string& token, const std::string& webBase)
{
    applyAvatarAnswer(requestAvatar(token, webBase));
}

void applyAvatarAnswer(const std::string& answer)
{
    if (!answerSucceeded(answer))
        return;
    for (const ColourMember& member : kColourMembers) {
        glm::vec3& colour = worldState.ownAvatar.*member.field;
        // Each colour is written in place, through the member pointer, into ownAvatar's own field.
        jsonVec3Field(answer, member.key, glm::value_ptr(colour));
    }
    worldState.ownAvatar.face = validFaceName(jsonStringField(answer, "faceId"));
    // The accessory text is cut to at most kItemListBytes bytes, and only at a whole-character
    // boundary.
    worldState.ownAvatar.items = cutToWholeCharacters(jsonStringField(answer, "accessories"), kItemListBytes);
    FileInFolder file = runtimeFile(kAvatarFile);
    std::string error;
    // The save result is only logged. ownAvatar has already been updated whether or not the save
    // succeeds.
    if (saveAvatar(worldState.ownAvatar, file, error))
        logLine("Avatar saved to ", file.shown);
    else
        logLine("WARNING: The avatar was not saved: ", error);
}
