/*
 * Runs the part of each game frame that doesn't draw, working on the session state. It receives
 * messages, checks the join limit, sends the local state, moves and updates characters, applies
 * held tools, moves the sound listener, steps the scripts and finally steps the played world's
 * physics. Each step returns early when the character or connection it needs is missing.
 * Exceptions from characters are logged, and one thrown during an update drops that character.
 */
#include "session/game_frame_steps.h"

#include "audio/sound_manager.h"
#include "graphics/graphics_state.h"
#include "platform/finite.h"
#include "platform/log_lines.h"
#include "script/script_runtime.h"
#include "session/client_scripts.h"
#include "session/game_connection.h"
#include "session/packet_type.h"
#include "session/protocol_records.h"
#include "session/receive_messages.h"
#include "session/send_packet.h"
#include "session/session_state.h"
#include "world/character.h"
#include "world/server_parts.h"
#include "world/physics_world.h"
#include "world/world_state.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace {

// Below this the stick is at rest; the remote view shows an idle pose.
constexpr float kMovingThreshold = 0.1f;

// Sends this frame's PLAYER_STATE when connected with a local character and
// a player id; a failed send is a lost connection. A state with a number that
// is not finite is not sent: the server would take it for the player's.
void sendLocalPlayerState()
{
    // Any exception while reading the character is logged, and no state is sent that frame.
    try {
        const ConnectionState& connection = sessionState.connection;
        if (!gameConnectionUp() || sessionState.localCharacter == nullptr || connection.localPlayerId == -1)
            return;
        PlayerStatePacket state {};
        state.playerId = sessionState.connection.localPlayerId;
        glm::vec3 position = sessionState.localCharacter->getPosition();
        state.position[0] = position.x;
        state.position[1] = position.y;
        state.position[2] = position.z;
        state.yaw = sessionState.localCharacter->yaw;
        // moving is a 0/1 flag from the length of the move direction; e.g. a length of 0.05 sends
        // 0.
        state.moving = glm::length(sessionState.localCharacter->moveDirection) > kMovingThreshold ? 1 : 0;
        state.airborne = sessionState.localCharacter->airborne ? 1 : 0;
        state.health = sessionState.localCharacter->health;
        if (!isFinite(position) || !allFinite(state.yaw, state.health))
            return;
        if (!sendGameMessage(PacketType::PLAYER_STATE, state))
            handleDisconnect("Lost connection to the game server.");
    } catch (...) {
        logErrorLine("ERROR: Exception getting character state");
    }
}

void moveLocalCharacter(float dt, const CharacterInput& input)
{
    // Input needs the connection flag, a local character and input.allowed; the main camera's yaw
    // is passed along with the keys.
    if (!sessionState.connection.connected || sessionState.localCharacter == nullptr || !input.allowed)
        return;
    try {
        sessionState.localCharacter->handleInput(input.forward, input.back, input.left, input.right, input.jump,
                                                 graphicsState.mainCamera.yaw, input.zoom, dt);
    } catch (...) {
        logErrorLine("ERROR: Exception processing character input");
    }
}

void updateCharacters(float dt)
{
    if (sessionState.localCharacter != nullptr) {
        try {
            // Only the local update gets the camera position, through a pointer, and the camera's
            // front vector; remote updates get nullptr.
            sessionState.localCharacter->update(dt, &graphicsState.mainCamera.position, graphicsState.mainCamera.front);
        } catch (...) {
            logErrorLine("ERROR: Exception updating local character");
            sessionState.localCharacter.reset(); // its parts stay in the world
        }
    }
    // Null entries are erased as they are met; erase returns the next iterator, so ++ happens only
    // after an update succeeds.
    for (auto entry = sessionState.remoteCharacters.begin(); entry != sessionState.remoteCharacters.end();) {
        if (entry->second == nullptr) {
            entry = sessionState.remoteCharacters.erase(entry);
            continue;
        }
        try {
            entry->second->update(dt, nullptr);
            ++entry;
        } catch (...) {
            logErrorLine("ERROR: Exception updating remote character ", entry->first, ", removing");
            entry = sessionState.remoteCharacters.erase(entry);
        }
    }
}

bool validHeldTool(const HeldToolState& record)
{
    // Shapes 0 to 3 are accepted, and every size and colour component must be finite; any other
    // record is passed on as invalid with the Block shape.
    return record.shape <= 3
        && allFinite(record.size[0], record.size[1], record.size[2], record.color[0], record.color[1], record.color[2]);
}

void applyHeldTools()
{
    // Records whose player has no character are skipped and stay in heldTools.
    for (const auto& [playerId, record] : sessionState.game.heldTools) {
        Character* character = nullptr;
        if (playerId == sessionState.connection.localPlayerId) {
            character = sessionState.localCharacter.get();
        } else {
            auto found = sessionState.remoteCharacters.find(playerId);
            character = found == sessionState.remoteCharacters.end() ? nullptr : found->second.get();
        }
        if (character == nullptr)
            continue;
        bool valid = validHeldTool(record);
        glm::vec3 size(record.size[0], record.size[1], record.size[2]);
        // Colour is clamped to [0, 1] even for an invalid record; size is passed unclamped.
        glm::vec3 color = glm::clamp(glm::vec3(record.color[0], record.color[1], record.color[2]), 0.0f, 1.0f);
        character->setHeldTool(record.holding != 0, valid, valid ? PartShape(record.shape) : PartShape::Block, size,
                               color);
    }
}

void stepScripts(float dt)
{
    // clientScriptsStep ensures both the runtime and the local character exist, and the calls
    // below dereference both.
    if (!clientScriptsStep())
        return;
    // Positions and the local humanoid values are set before step, so the scripts see this frame's
    // state.
    sessionState.game.scriptRuntime->setPlayerPosition(sessionState.connection.localPlayerId,
                                                       sessionState.localCharacter->getPosition());
    HumanoidState humanoid;
    humanoid.health = sessionState.localCharacter->health;
    humanoid.maxHealth = sessionState.localCharacter->maxHealth;
    humanoid.walkSpeed = sessionState.localCharacter->walkSpeed;
    humanoid.jumpPower = sessionState.localCharacter->jumpPower;
    sessionState.game.scriptRuntime->setHumanoidState(sessionState.connection.localPlayerId, humanoid);
    // Remote characters get positions only; no humanoid values are passed for them.
    for (const auto& [playerId, character] : sessionState.remoteCharacters) {
        if (character != nullptr)
            sessionState.game.scriptRuntime->setPlayerPosition(playerId, character->getPosition());
    }
    sessionState.game.scriptRuntime->step(dt);
}

}

void runGameFrameSteps(float dt, const CharacterInput& input)
{
    // Only receiving is gated here; the later steps check their own conditions.
    if (gameConnectionUp())
        receiveGameMessages();
    checkJoinLimit();
    sendLocalPlayerState();
    moveLocalCharacter(dt, input);
    updateCharacters(dt);
    applyHeldTools();
    updateListener(graphicsState.mainCamera.position, graphicsState.mainCamera.front);
    releaseFinishedSounds();
    stepScripts(dt);
    // Server parts are held and physics is stepped only while connected, and only after the
    // scripts have run this frame.
    if (sessionState.connection.connected) {
        PlayedWorld& world = worldState.world;
        holdServerParts(world.parts, world.physics);
        world.physics.step(dt);
    }
}
