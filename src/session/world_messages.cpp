// Handlers of the world messages: the full world state, added parts and
// moved parts.

#include "graphics/textures.h"
#include "platform/log_lines.h"
#include "session/client_scripts.h"
#include "session/message_handlers.h"
#include "session/protocol_records.h"
#include "session/session_state.h"
#include "session/world_payloads.h"
#include "world/avatar.h"
#include "world/character.h"
#include "world/physics_world.h"
#include "world/world_state.h"

namespace {

// Builds the local character at the world's spawn point from the own avatar's colours, face and
// accessories.
void createLocalCharacter()
{
    glm::vec3 spawn = spawnPoint(worldState.world.parts);
    logLine("Creating Character at: ", spawn.x, ", ", spawn.y, ", ", spawn.z);
    const AvatarData& ownAvatar = worldState.ownAvatar;
    PlayedWorld& world = worldState.world;
    sessionState.localCharacter = std::make_unique<Character>(
        spawn, &world.physics, &world.parts, ownAvatar.headColor, ownAvatar.torsoColor, ownAvatar.leftArmColor,
        ownAvatar.rightArmColor, ownAvatar.leftLegColor, ownAvatar.rightLegColor);
    sessionState.localCharacter->setFaceTexture(faceTextureId(ownAvatar.face));
    applyAccessories(sessionState.localCharacter.get(), worldState.avatarItemCatalogue, ownAvatar.items);
    sessionState.localCharacter->update(0.0f, nullptr);
}

}

void handleWorldState(RecordList<PartRecord> records)
{
    // Per-game state and characters go before the records load: the characters hold pointers into
    // the world's physics and parts, and the old script runtime is released with the old game.
    clearPerGameState();
    logLine("WORLD_STATE received - cleaning up before reset");
    dropCharacters();

    loadWorldStateRecords(records.bytes, records.count, worldState.world.parts, worldState.world.physics);

    if (sessionState.connection.localPlayerId == -1)
        return; // no WELCOME yet: no character and no scripts for this world
    // Both are rebuilt on every WORLD_STATE once the local id is known, since clearPerGameState
    // and dropCharacters removed the old ones.
    createLocalCharacter();
    createClientScripts(worldState.world.parts, worldState.world.physics);
}

void handlePartAdd(const PartAddPacket& packet)
{
    // The whole packet is passed as bytes; the payload decoder reads the id and then the record
    // from it.
    applyPartAddPayload(reinterpret_cast<const char*>(&packet), worldState.world.parts,
                        worldState.world.physics);
}

void handleWorldUpdate(RecordList<PartUpdate> updates)
{
    // Given the byte length rather than the count, so the decoder can reject a size that isn't a
    // whole number of entries.
    applyWorldUpdatePayload(updates.bytes, updates.byteCount(), worldState.world.parts,
                            worldState.world.physics);
}
