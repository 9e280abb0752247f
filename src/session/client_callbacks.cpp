/*
 * Host functions that the script runtime calls. Character changes apply only when the player id is
 * the local one and a local character exists. Script lines go into the chat log as system lines.
 * Remote events and invoke requests are wrapped in headers and sent on the game connection. Sound
 * events go to the sound manager.
 */
#include "session/client_callbacks.h"

#include "audio/sound_manager.h"
#include "platform/text_fields.h"
#include "session/chat.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "world/character.h"

#include <algorithm>
#include <cmath>

namespace {

bool controlsLocalCharacter(int playerId)
{
    // False while there is no local character, so a humanoid update or teleport that arrives
    // before then is dropped, not kept for later.
    return playerId == sessionState.connection.localPlayerId && sessionState.localCharacter;
}

} // namespace

void applyHumanoidState(int playerId, const HumanoidState& state)
{
    if (!controlsLocalCharacter(playerId))
        return;
    // The runtime refuses non-finite values already; the character drops
    // them too, whichever way they came.
    sessionState.localCharacter->applyHumanoidState(state.health, state.maxHealth, state.walkSpeed, state.jumpPower);
}

void teleportLocalCharacter(int playerId, const glm::vec3& position)
{
    if (controlsLocalCharacter(playerId))
        sessionState.localCharacter->teleport(position);
}

void scriptChatLine(const std::string& text)
{
    addChatMessage("Script", text, true);
}

// The target player argument is ignored; the event is sent on the game connection without one.
void sendRemoteEvent(const std::string& name, const std::string& payload, int)
{
    RemoteEventHeader header {};
    writeTextField(header.name, sizeof(header.name), name);
    // dataLength is the payload's byte count, cast to 32 bits.
    header.dataLength = uint32_t(payload.size());
    // A failed send is dropped like every send while disconnected.
    sendGameMessage(PacketType::REMOTE_EVENT, header, payload);
}

void sendInvokeRequest(const std::string& name, unsigned requestId, const std::string& payload)
{
    RemoteInvokeHeader header {};
    writeTextField(header.name, sizeof(header.name), name);
    header.requestId = requestId;
    header.dataLength = uint32_t(payload.size());
    sendGameMessage(PacketType::REMOTE_INVOKE, header, payload);
}

void playScriptSound(const ScriptSoundEvent& event)
{
    playSound(event.id, event.soundId, event.volume, event.looped, event.positional, event.position);
}
