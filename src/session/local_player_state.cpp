/*
 * Builds one PLAYER_STATE record from the local character and sends it on the game socket. The
 * connection, the local character and the player id are all checked first. A failed send is
 * treated as a lost connection. Any exception raised while the state is gathered is logged and
 * swallowed, so the frame goes on.
 */
#include "session/local_player_state.h"

#include "platform/log_lines.h"
#include "session/game_connection.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "world/character.h"

#include <glm/geometric.hpp>

namespace {
// Below this the stick is at rest; the remote view shows an idle pose.
constexpr float kMovingThreshold = 0.1f;
}

void sendLocalPlayerState()
{
    try {
        const ConnectionState& connection = sessionState.connection;
        // Nothing is sent before the welcome has set a player id (-1 until then), and nothing is
        // sent without a socket or a character.
        if (!connection.connected || connection.gameSocket == kInvalidSocket || sessionState.localCharacter == nullptr
            || connection.localPlayerId == -1)
            return;
        // Zero-initialising the record means any field not set below goes out as zero.
        PlayerStatePacket state {};
        state.playerId = sessionState.connection.localPlayerId;
        glm::vec3 position = sessionState.localCharacter->getPosition();
        state.position[0] = position.x;
        state.position[1] = position.y;
        state.position[2] = position.z;
        state.yaw = sessionState.localCharacter->yaw;
        // The direction's length must be strictly above 0.1. For example, (0.06, 0, 0.08) has a
        // length of exactly 0.1 and is sent as not moving.
        state.moving = glm::length(sessionState.localCharacter->moveDirection) > kMovingThreshold ? 1 : 0;
        state.airborne = sessionState.localCharacter->airborne ? 1 : 0;
        state.health = sessionState.localCharacter->health;
        if (!sendPacket(sessionState.connection.gameSocket, uint8_t(PacketType::PLAYER_STATE), &state, sizeof(state)))
            handleDisconnect("Lost connection to the game server.");
    } catch (...) {
        // The catch-all keeps any exception thrown here from leaving the frame's call.
        logErrorLine("ERROR: Exception getting character state");
    }
}
