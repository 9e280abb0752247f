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
#include "session/session_state.h"
#include "world/server_parts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

void handleChat(const ChatPacket& packet)
{
    if (sessionState.mutedPlayers.count(packet.senderId))
        return;
    std::string sender = stringFromField(packet.senderName, sizeof(packet.senderName));
    addChatMessage(sender.empty() ? "Player" : sender, stringFromField(packet.text, sizeof(packet.text)),
                   packet.senderId < 0);
}

void handleClientScript(const ClientScriptHeader& header, std::string_view source)
{
    if (!sessionState.game.scriptRuntime)
        return; // before the first world state or after a disconnect: lost
    ScriptRecord record;
    record.name = stringFromField(header.name, sizeof(header.name));
    record.partIndex = partIndexFromNetworkId(header.partId);
    record.source.assign(source);
    record.isLocal = true;
    sessionState.game.scriptRuntime->addScript(record);
}

void handleRemoteEvent(const RemoteEventHeader& header, std::string_view values)
{
    if (!sessionState.game.scriptRuntime)
        return;
    std::string name = stringFromField(header.name, sizeof(header.name));
    sessionState.game.scriptRuntime->remoteReceived(name, std::string(values), -1);
}

void handleInvokeResult(const InvokeResultHeader& header, std::string_view data)
{
    if (!sessionState.game.scriptRuntime)
        return;
    sessionState.game.scriptRuntime->invokeReplyReceived(header.requestId, header.success != 0, std::string(data));
}

void handlePlaySound(const PlaySoundPacket& packet)
{
    if (!allFinite(packet.position[0], packet.position[1], packet.position[2], packet.volume))
        return;
    playSound(static_cast<int>(packet.soundId), stringFromField(packet.name, sizeof(packet.name)), packet.volume,
              packet.looped != 0, packet.positional != 0,
              glm::vec3(packet.position[0], packet.position[1], packet.position[2]));
}

void handleStopSound(const StopSoundPacket& packet)
{
    stopSound(static_cast<int>(packet.soundId));
}

void handleTools(const ToolsPacket& packet)
{
    sessionState.game.toolSlots.assign(packet.slots, packet.slots + std::min<int>(packet.count, 10));
}

void handleHeldTool(const HeldToolState& packet)
{
    sessionState.game.heldTools[static_cast<int>(packet.playerId)] = packet;
}

void handleKick(const KickPacket& packet)
{
    handleDisconnect(translate("Removed from the game: ") + translate(stringFromField(packet.reason, sizeof(packet.reason))));
}
