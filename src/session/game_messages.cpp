// Handlers of chat, scripts, remotes, sounds, tools and kicks.

#include "audio/sound_manager.h"
#include "localisation/localisation.h"
#include "platform/finite.h"
#include "platform/log_lines.h"
#include "platform/text_fields.h"
#include "script/script_runtime.h"
#include "session/chat.h"
#include "session/game_connection.h"
#include "session/message_handlers.h"
#include "session/protocol_records.h"
#include "session/read_packet.h"
#include "session/session_state.h"
#include "world/server_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void handleChat(const char* payload, uint32_t length)
{
    if (length < sizeof(ChatPacket)) {
        logErrorLine("ERROR: Invalid CHAT packet size");
        return;
    }
    auto packet = readPacket<ChatPacket>(payload);
    if (sessionState.mutedPlayers.count(packet.senderId))
        return;
    std::string sender = stringFromField(packet.senderName, sizeof(packet.senderName));
    addChatMessage(sender.empty() ? "Player" : sender, stringFromField(packet.text, sizeof(packet.text)),
                   packet.senderId < 0);
}

void handleClientScript(const char* payload, uint32_t length)
{
    if (length < sizeof(ClientScriptHeader))
        return;
    auto header = readPacket<ClientScriptHeader>(payload);
    if (header.sourceLength > length - sizeof(header))
        return;
    if (!sessionState.game.scriptRuntime)
        return; // before the first world state or after a disconnect: lost
    ScriptRecord record;
    record.name = stringFromField(header.name, sizeof(header.name));
    record.partIndex = partIndexFromNetworkId(header.partId);
    record.source.assign(payload + sizeof(header), header.sourceLength);
    record.isLocal = true;
    sessionState.game.scriptRuntime->addScript(record);
}

void handleRemoteEvent(const char* payload, uint32_t length)
{
    if (length < sizeof(RemoteEventHeader) || !sessionState.game.scriptRuntime)
        return;
    auto header = readPacket<RemoteEventHeader>(payload);
    if (header.dataLength > length - sizeof(header))
        return;
    std::string name = stringFromField(header.name, sizeof(header.name));
    std::string values(payload + sizeof(header), header.dataLength);
    sessionState.game.scriptRuntime->remoteReceived(name, values, -1);
}

void handleInvokeResult(const char* payload, uint32_t length)
{
    if (length < sizeof(InvokeResultHeader) || !sessionState.game.scriptRuntime)
        return;
    auto header = readPacket<InvokeResultHeader>(payload);
    if (header.dataLength > length - sizeof(header))
        return;
    std::string data(payload + sizeof(header), header.dataLength);
    sessionState.game.scriptRuntime->invokeReplyReceived(header.requestId, header.success != 0, data);
}

void handlePlaySound(const char* payload, uint32_t length)
{
    if (length < sizeof(PlaySoundPacket))
        return;
    auto packet = readPacket<PlaySoundPacket>(payload);
    if (!allFinite(packet.position[0], packet.position[1], packet.position[2], packet.volume))
        return;
    playSound(static_cast<int>(packet.soundId), stringFromField(packet.name, sizeof(packet.name)), packet.volume,
              packet.looped != 0, packet.positional != 0,
              glm::vec3(packet.position[0], packet.position[1], packet.position[2]));
}

void handleStopSound(const char* payload, uint32_t length)
{
    if (length < 4)
        return;
    uint32_t id = 0;
    std::memcpy(&id, payload, sizeof(id));
    stopSound(static_cast<int>(id));
}

void handleTools(const char* payload, uint32_t length)
{
    if (length < sizeof(ToolsPacket))
        return;
    auto packet = readPacket<ToolsPacket>(payload);
    sessionState.game.toolSlots.assign(packet.slots, packet.slots + std::min<int>(packet.count, 10));
}

void handleHeldTool(const char* payload, uint32_t length)
{
    if (length < sizeof(HeldToolState))
        return;
    auto record = readPacket<HeldToolState>(payload);
    sessionState.game.heldTools[static_cast<int>(record.playerId)] = record;
}

void handleKick(const char* payload, uint32_t length)
{
    if (length < sizeof(KickPacket))
        return;
    auto packet = readPacket<KickPacket>(payload);
    handleDisconnect(translate("Removed from the game: ") + translate(stringFromField(packet.reason, sizeof(packet.reason))));
}
