#include "session/local_player_state.h"

#include "platform/log_lines.h"
#include "session/client_state.h"
#include "session/game_connection.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "world/character.h"

#include <glm/geometric.hpp>

namespace {
// Below this the stick is at rest; the remote view shows an idle pose.
constexpr float kMovingThreshold = 0.1f;
}

void sendLocalPlayerState()
{
    try {
        if (!connected || gameSocket == kInvalidSocket || localCharacter == nullptr || localPlayerId == -1)
            return;
        PlayerStatePacket state {};
        state.playerId = localPlayerId;
        glm::vec3 position = localCharacter->getPosition();
        state.position[0] = position.x;
        state.position[1] = position.y;
        state.position[2] = position.z;
        state.yaw = localCharacter->yaw;
        state.moving = glm::length(localCharacter->moveDirection) > kMovingThreshold ? 1 : 0;
        state.airborne = localCharacter->airborne ? 1 : 0;
        state.health = localCharacter->health;
        if (!sendPacket(gameSocket, uint8_t(PacketType::PLAYER_STATE), &state, sizeof(state)))
            handleDisconnect("Lost connection to the game server.");
    } catch (...) {
        logErrorLine("ERROR: Exception getting character state");
    }
}
