#include "session/message_dispatch.h"

#include "session/message_handlers.h"
#include "session/packet_type.h"

namespace {

struct HandlerRow {
    PacketType type;
    MessageHandler handler;
};

const HandlerRow kHandlers[] = {
    {PacketType::WELCOME, handleWelcome},
    {PacketType::PLAYER_JOIN, handlePlayerJoin},
    {PacketType::PLAYER_LEAVE, handlePlayerLeave},
    {PacketType::PLAYER_STATE, handlePlayerState},
    {PacketType::CHAT, handleChat},
    {PacketType::PLAYER_LIST, handlePlayerList},
    {PacketType::WORLD_STATE, handleWorldState},
    {PacketType::PART_ADD, handlePartAdd},
    {PacketType::HUMANOID_STATE, handleHumanoidState},
    {PacketType::CLIENT_SCRIPT, handleClientScript},
    {PacketType::REMOTE_EVENT, handleRemoteEvent},
    {PacketType::PLAYER_STATS, handlePlayerStats},
    {PacketType::INVOKE_RESULT, handleInvokeResult},
    {PacketType::PLAY_SOUND, handlePlaySound},
    {PacketType::STOP_SOUND, handleStopSound},
    {PacketType::TOOLS, handleTools},
    {PacketType::HELD_TOOL, handleHeldTool},
    {PacketType::KICK, handleKick},
    {PacketType::TELEPORT, handleTeleport},
    {PacketType::WORLD_UPDATE, handleWorldUpdate},
};

}

void dispatchMessage(uint8_t type, const char* payload, uint32_t length)
{
    for (const HandlerRow& row : kHandlers) {
        if (uint8_t(row.type) == type) {
            row.handler(payload, length);
            return;
        }
    }
}
