/*
 * Declares the client functions that createClientScripts puts into the script runtime's callback
 * slots, with the signatures those slots take.
 */
#pragma once

#include "script/script_callbacks.h"

#include <glm/vec3.hpp>
#include <string>

// What the client plugs into the runtime's host slots.
void applyHumanoidState(int playerId, const HumanoidState& state);
void teleportLocalCharacter(int playerId, const glm::vec3& position);
void scriptChatLine(const std::string& text);
void sendRemoteEvent(const std::string& name, const std::string& payload, int targetPlayer);
void sendInvokeRequest(const std::string& name, unsigned requestId, const std::string& payload);
void playScriptSound(const ScriptSoundEvent& event);
