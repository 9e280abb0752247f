// Handlers of the messages about players: who this client is, who joins and
// leaves, where the others are, and the local character's humanoid values.
//
// [SECTION] Shared steps
// [SECTION] Joining and leaving
// [SECTION] Positions, the player list and statistics
// [SECTION] The local character

#include "graphics/textures.h"
#include "localisation/localisation.h"
#include "platform/finite.h"
#include "platform/log_lines.h"
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/client_scripts.h"
#include "session/message_handlers.h"
#include "session/mouse_look.h"
#include "session/protocol_records.h"
#include "session/read_packet.h"
#include "session/session_state.h"
#include "world/avatar.h"
#include "world/character.h"
#include "world/player_parts.h"
#include "world/world_state.h"

#include <algorithm>
#include <glm/common.hpp>
#include <cmath>
#include <memory>
#include <new>
#include <set>

//-----------------------------------------------------------------------------
// [SECTION] Shared steps
//-----------------------------------------------------------------------------

namespace {

// handlePlayerJoin refuses ids above this, so an id of 1001 is logged and dropped. It is the only
// handler in this file that checks the bound.
constexpr uint32_t kMaxPlayerId = 1000;
// A compile-time check that the entry's items field is one byte longer than kItemListBytes.
static_assert(sizeof(PlayerListEntry::items) == kItemListBytes + 1, "every player wears the list the player list carries");

// Messages that carry numbers straight into characters or physics. One with
// NaN or infinity is dropped; the first of each kind is logged.
enum class NonFiniteSource {
    // The enumerator values index kSourceNames and the nonFiniteWarned set, so their order must
    // match the names in warnNonFiniteOnce.
    PlayerState,
    HumanoidState,
    Teleport,
};

void warnNonFiniteOnce(NonFiniteSource source)
{
    static const char* const kSourceNames[] = {"PLAYER_STATE", "HUMANOID_STATE", "TELEPORT"};
    int index = static_cast<int>(source);
    // insert returns false for an index that is already present, so each source is logged once for
    // as long as nonFiniteWarned keeps it.
    if (!sessionState.nonFiniteWarned.insert(index).second)
        return;
    logErrorLine("WARNING: Ignoring ", kSourceNames[index], " with non-finite values");
}

// The avatar a joining player shows until the player list says otherwise.
struct RemoteAvatar {
    // The colours are indexed head, torso, left arm, right arm, left leg, right leg. This is the
    // order used by the Character constructor call, avatarFromEntry and recolourCharacter.
    glm::vec3 colors[6] = {{0.8f, 0.6f, 0.4f}, {0.2f, 0.4f, 0.8f}, {0.8f, 0.6f, 0.4f},
                           {0.8f, 0.6f, 0.4f}, {0.2f, 0.6f, 0.2f}, {0.2f, 0.6f, 0.2f}};
    std::string face = defaultFaceName;
    std::string items;
};

// A linear search. The pointer refers into playerList, so it must not be kept across
// handlePlayerList, which clears that list.
const PlayerListEntry* playerListEntry(int playerId)
{
    for (const PlayerListEntry& entry : sessionState.connection.playerList) {
        if (entry.playerId == playerId)
            return &entry;
    }
    return nullptr;
}

RemoteAvatar avatarFromEntry(const PlayerListEntry& entry)
{
    RemoteAvatar avatar;
    // Same limb order as RemoteAvatar::colors. Each triple is copied out byte-wise because the
    // entry is packed.
    const float* colors[6] = {entry.headColor, entry.torsoColor, entry.leftArmColor,
                              entry.rightArmColor, entry.leftLegColor, entry.rightLegColor};
    for (int i = 0; i < 6; ++i)
        avatar.colors[i] = vec3FromPacked(colors[i]);
    avatar.face = validFaceName(stringFromField(entry.face, sizeof(entry.face)));
    avatar.items = stringFromField(entry.items, sizeof(entry.items));
    return avatar;
}

void createRemoteCharacter(int id, const glm::vec3& spawn, const RemoteAvatar& avatar)
{
    // Any exception is logged and swallowed, which leaves no character for this id.
    // handlePlayerList skips ids without a character, so it won't create one later.
    try {
        // Held here until it is stored, so a failure halfway frees it.
        auto character = std::make_unique<Character>(spawn, &worldState.world.physics, &worldState.world.parts,
                                                     avatar.colors[0], avatar.colors[1], avatar.colors[2],
                                                     avatar.colors[3], avatar.colors[4], avatar.colors[5]);
        character->setFaceTexture(faceTextureId(avatar.face));
        character->setNetworkControlled(true);
        applyAccessories(character.get(), worldState.avatarItemCatalogue, avatar.items);
        // The character is stored last, so a throw in any setup step leaves remoteCharacters
        // unchanged.
        sessionState.remoteCharacters[id] = std::move(character);
        logLine("Successfully created remote character for player ", id, " with avatar colors");
    } catch (const std::bad_alloc& error) {
        logErrorLine("ERROR: Memory allocation failed creating remote character for player ", id, ": ", error.what());
    } catch (const std::exception& error) {
        logErrorLine("ERROR: Exception creating remote character for player ", id, ": ", error.what());
    } catch (...) {
        logErrorLine("ERROR: Unknown exception creating remote character for player ", id);
    }
}

// A player's folder children take the entry's colours by name.
void recolourCharacter(const Character& character, const PlayerListEntry& entry)
{
    std::deque<Part>& parts = worldState.world.parts;
    int folder = character.getFolderIndex();
    // The folder index is checked against the part count before it is compared with parent
    // indices.
    if (folder < 0 || folder >= static_cast<int>(parts.size()))
        return;
    RemoteAvatar avatar = avatarFromEntry(entry);
    const std::pair<const char*, int> limbs[] = {{"Head", 0}, {"Torso", 1}, {"LeftArm", 2},
                                                 {"RightArm", 3}, {"LeftLeg", 4}, {"RightLeg", 5}};
    unsigned int face = faceTextureId(avatar.face);
    // Every world part is scanned for direct children of the folder. Parts with other names and
    // destroyed parts keep their look. Only the Head (colour index 0) also takes the face texture.
    for (Part& part : parts) {
        if (part.parent != folder || part.destroyed)
            continue;
        for (auto [name, colorIndex] : limbs) {
            if (part.name != name)
                continue;
            part.color = avatar.colors[colorIndex];
            if (colorIndex == 0)
                part.faceTexId = face;
        }
    }
}

}

//-----------------------------------------------------------------------------
// [SECTION] Joining and leaving
//-----------------------------------------------------------------------------

void handleWelcome(const WelcomePacket& packet)
{
    sessionState.connection.localPlayerId = static_cast<int>(packet.playerId);
    logLine("Joined with ID: ", sessionState.connection.localPlayerId);
    // Mouse look is ended on each welcome.
    endMouseLook();
}

void handlePlayerJoin(const PlayerJoinPacket& packet)
{
    // The check runs on the unsigned value, so the id cast below is at most 1000 and never
    // negative.
    if (packet.playerId > kMaxPlayerId) {
        logErrorLine("ERROR: Invalid player ID in PLAYER_JOIN: ", static_cast<int32_t>(packet.playerId));
        return;
    }
    int id = static_cast<int>(packet.playerId);
    if (id == sessionState.connection.localPlayerId) {
        logLine("Received PLAYER_JOIN for myself (ID: ", id, "), ignoring");
        return;
    }
    std::string name = stringFromField(packet.name, sizeof(packet.name));
    logLine("Remote Player Joined: ", name, " (ID: ", id, ")");
    // The name is recorded even when the character already exists or creation fails, so a later
    // leave line can still name the player.
    sessionState.playerNames[id] = name;
    if (sessionState.remoteCharacters.count(id)) {
        logLine("Warning: Remote character for player ", id, " already exists, skipping creation");
        return;
    }
    glm::vec3 spawn = spawnPoint(worldState.world.parts);
    logLine("Creating remote character for player ", id);
    // With no parts loaded, no character is made, and this join is not retried here.
    if (worldState.world.parts.empty()) {
        logErrorLine("ERROR: Parts list is empty, cannot create character");
        return;
    }
    RemoteAvatar avatar;
    // A join that arrives before the player list uses RemoteAvatar's defaults. handlePlayerList
    // recolours the character once its entry arrives.
    if (const PlayerListEntry* entry = playerListEntry(id))
        avatar = avatarFromEntry(*entry);
    else
        logLine("Avatar data not found for player ", id, ", using defaults (will update when player list arrives)");
    createRemoteCharacter(id, spawn, avatar);
}

void handlePlayerLeave(const PlayerLeavePacket& packet)
{
    int id = static_cast<int>(packet.playerId);
    if (id == sessionState.connection.localPlayerId) {
        logLine("Received PLAYER_LEAVE for myself (ID: ", id, "), ignoring");
        return;
    }
    auto found = sessionState.remoteCharacters.find(id);
    if (found == sessionState.remoteCharacters.end()) {
        logLine("Player ", id, " left, but no remote character found (already removed?)");
        return;
    }
    // The parts are retired before the map entry is erased, because erasing destroys the character
    // that retireCharacterParts reads.
    if (Character* character = found->second.get())
        retireCharacterParts(*character, id);
    sessionState.remoteCharacters.erase(found);
    // The leave line is posted only for a known name, and that name is then forgotten.
    auto name = sessionState.playerNames.find(id);
    if (name != sessionState.playerNames.end()) {
        addChatMessage("System", name->second + translate(" left the game."), true);
        sessionState.playerNames.erase(name);
    }
    logLine("Player ", id, " left, removed character and parts");
}

//-----------------------------------------------------------------------------
// [SECTION] Positions, the player list and statistics
//-----------------------------------------------------------------------------

void handlePlayerState(const PlayerStatePacket& packet)
{
    if (packet.playerId == sessionState.connection.localPlayerId)
        return;
    auto found = sessionState.remoteCharacters.find(packet.playerId);
    // A state for a player without a character, or with a null entry in the map, is dropped.
    if (found == sessionState.remoteCharacters.end() || found->second == nullptr)
        return;
    // All five floats must be finite. A single NaN drops the whole update, and only the first such
    // message is logged.
    if (!allFinite(packet.position[0], packet.position[1], packet.position[2], packet.yaw, packet.health)) {
        warnNonFiniteOnce(NonFiniteSource::PlayerState);
        return;
    }
    // Exceptions from the character are logged so that one bad update does not end message
    // handling.
    try {
        found->second->applyNetworkState(vec3FromPacked(packet.position), packet.yaw, packet.moving != 0,
                                         packet.airborne != 0);
        found->second->health = packet.health;
    } catch (...) {
        logErrorLine("ERROR: Exception updating remote character state for player ", packet.playerId);
    }
}

void handlePlayerList(RecordList<PlayerListEntry> entries)
{
    const uint32_t count = entries.count;
    // The ids of the previous list, kept to tell which players in this list are new.
    std::set<int> previousIds;
    for (const PlayerListEntry& entry : sessionState.connection.playerList)
        previousIds.insert(entry.playerId);
    // The first list after connecting posts no "joined" lines, since every player in it would look
    // new.
    bool hadList = !sessionState.connection.playerList.empty();
    sessionState.connection.playerList.clear();

    // An empty list, or one with more than 99 entries, still leaves playerList cleared and the
    // scripts synced with that empty list.
    if (count == 0 || count > 99) {
        syncScriptPlayers();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Copied out of the packed payload, so the list keeps its own copy.
        const PlayerListEntry entry = entries[i];
        sessionState.connection.playerList.push_back(entry);
        int id = entry.playerId;
        // A name from the list overwrites the one from PLAYER_JOIN for the same id.
        sessionState.playerNames[id] = stringFromField(entry.name, sizeof(entry.name));
        // For example, with previous ids {1,2}, new ids {1,2,3} and local id 1, only player 3 gets
        // a "joined" line.
        if (hadList && id != sessionState.connection.localPlayerId && !previousIds.count(id))
            addChatMessage("System", sessionState.playerNames[id] + translate(" joined the game."), true);

        auto found = sessionState.remoteCharacters.find(id);
        // Entries without a remote character only update the list and the names.
        if (found == sessionState.remoteCharacters.end() || found->second == nullptr
            || worldState.world.parts.empty())
            continue;
        try {
            recolourCharacter(*found->second, entry);
            applyAccessories(found->second.get(), worldState.avatarItemCatalogue,
                             stringFromField(entry.items, sizeof(entry.items)));
            logLine("Updated avatar colors for player ", id);
        } catch (...) {
            logErrorLine("ERROR: Exception updating avatar colors for player ", id);
        }
    }
    logLine("Received player list: ", count, " players");
    syncScriptPlayers();
}

void handlePlayerStats(const PlayerStatsPacket& packet)
{
    int id = static_cast<int>(packet.playerId);
    // operator[] creates an empty stats list for an unseen id, and the list is rebuilt from
    // scratch on each packet.
    std::vector<PlayerStat>& stats = sessionState.game.playerStats[id];
    stats.clear();
    // statCount is capped at the four slots the packet holds, so a count of 9 reads just 4
    // entries.
    for (int i = 0; i < std::min<int>(packet.statCount, 4); ++i) {
        const PlayerStatEntry& entry = packet.stats[i];
        stats.push_back({stringFromField(entry.key, sizeof(entry.key)),
                         stringFromField(entry.value, sizeof(entry.value))});
    }
    if (packet.hasTeam) {
        TeamInfo team;
        team.name = stringFromField(packet.teamName, sizeof(packet.teamName));
        // NaN fails every comparison and would pass the clamp: it counts as 0.
        glm::vec3 color = vec3FromPacked(packet.teamColor);
        for (int i = 0; i < 3; ++i)
            color[i] = std::isnan(color[i]) ? 0.0f : color[i];
        // Clamped into 0..1, so a colour of (1.5, -2, NaN) becomes (1, 0, 0).
        team.color = glm::clamp(color, glm::vec3(0.0f), glm::vec3(1.0f));
        sessionState.game.teamsByPlayer[id] = team;
    } else {
        // A packet without a team removes any team the player had.
        sessionState.game.teamsByPlayer.erase(id);
    }
}

//-----------------------------------------------------------------------------
// [SECTION] The local character
//-----------------------------------------------------------------------------

void handleHumanoidState(const HumanoidStatePacket& packet)
{
    // The packet is ignored while there is no local character, and its values are not kept for a
    // later one.
    if (sessionState.localCharacter == nullptr)
        return;
    Character* character = sessionState.localCharacter.get();
    // A false result is reported as non-finite values, once, like the other sources.
    if (!character->applyHumanoidState(packet.health, packet.maxHealth, packet.walkSpeed, packet.jumpPower))
        warnNonFiniteOnce(NonFiniteSource::HumanoidState);
}

void handleTeleport(const TeleportPacket& packet)
{
    if (sessionState.localCharacter == nullptr)
        return;
    // Only the three coordinates are checked. A non-finite one drops the teleport.
    if (!allFinite(packet.position[0], packet.position[1], packet.position[2])) {
        warnNonFiniteOnce(NonFiniteSource::Teleport);
        return;
    }
    sessionState.localCharacter->teleport(vec3FromPacked(packet.position));
}
