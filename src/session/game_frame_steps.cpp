#include "session/game_frame_steps.h"

#include "audio/sound_manager.h"
#include "graphics/camera.h"
#include "platform/finite.h"
#include "platform/log_lines.h"
#include "script/client/client_scripts.h"
#include "script/script_runtime.h"
#include "session/client_state.h"
#include "session/local_player_state.h"
#include "session/receive_messages.h"
#include "world/character.h"
#include "world/hold_server_parts.h"
#include "world/physics_world.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace {

void moveLocalCharacter(float dt, const CharacterInput& input)
{
    if (!connected || localCharacter == nullptr || !input.allowed)
        return;
    try {
        localCharacter->handleInput(input.forward, input.back, input.left, input.right, input.jump, mainCamera.yaw,
                                    input.zoom, dt);
    } catch (...) {
        logErrorLine("ERROR: Exception processing character input");
    }
}

void updateCharacters(float dt)
{
    if (localCharacter != nullptr) {
        try {
            localCharacter->update(dt, &mainCamera.position, mainCamera.front);
        } catch (...) {
            logErrorLine("ERROR: Exception updating local character");
            delete localCharacter; // its parts stay in the world
            localCharacter = nullptr;
        }
    }
    for (auto entry = remoteCharacters.begin(); entry != remoteCharacters.end();) {
        if (entry->second == nullptr) {
            entry = remoteCharacters.erase(entry);
            continue;
        }
        try {
            entry->second->update(dt, nullptr);
            ++entry;
        } catch (...) {
            logErrorLine("ERROR: Exception updating remote character ", entry->first, ", removing");
            delete entry->second;
            entry = remoteCharacters.erase(entry);
        }
    }
}

bool validHeldTool(const HeldToolState& record)
{
    return record.shape <= 3
        && allFinite(record.size[0], record.size[1], record.size[2], record.color[0], record.color[1], record.color[2]);
}

void applyHeldTools()
{
    for (const auto& [playerId, record] : heldTools) {
        Character* character = nullptr;
        if (playerId == localPlayerId) {
            character = localCharacter;
        } else {
            auto found = remoteCharacters.find(playerId);
            character = found == remoteCharacters.end() ? nullptr : found->second;
        }
        if (character == nullptr)
            continue;
        bool valid = validHeldTool(record);
        glm::vec3 size(record.size[0], record.size[1], record.size[2]);
        glm::vec3 color = glm::clamp(glm::vec3(record.color[0], record.color[1], record.color[2]), 0.0f, 1.0f);
        character->setHeldTool(record.holding != 0, valid, valid ? record.shape : 0, size, color);
    }
}

void stepScripts(float dt)
{
    if (!scriptRuntime || localCharacter == nullptr)
        return;
    scriptRuntime->setPlayerPosition(localPlayerId, localCharacter->getPosition());
    HumanoidState humanoid;
    humanoid.health = localCharacter->health;
    humanoid.maxHealth = localCharacter->maxHealth;
    humanoid.walkSpeed = localCharacter->walkSpeed;
    humanoid.jumpPower = localCharacter->jumpPower;
    scriptRuntime->setHumanoidState(localPlayerId, humanoid);
    for (const auto& [playerId, character] : remoteCharacters) {
        if (character != nullptr)
            scriptRuntime->setPlayerPosition(playerId, character->getPosition());
    }
    scriptRuntime->step(dt);
}

}

void runGameFrameSteps(float dt, const CharacterInput& input)
{
    if (connected && gameSocket != kInvalidSocket)
        receiveGameMessages();
    sendLocalPlayerState();
    moveLocalCharacter(dt, input);
    updateCharacters(dt);
    applyHeldTools();
    updateListener(mainCamera.position, mainCamera.front);
    releaseFinishedSounds();
    stepScripts(dt);
    if (connected && activePhysicsWorld != nullptr) {
        if (activeParts != nullptr)
            holdServerParts(*activeParts, *activePhysicsWorld);
        activePhysicsWorld->step(dt);
    }
}
