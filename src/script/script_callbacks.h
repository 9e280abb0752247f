#pragma once

#include "script/data_store.h"
#include "world/character.h"

#include <cstdint>
#include <functional>
#include <future>
#include <glm/vec3.hpp>
#include <string>

// A sound a script wants played. id -1 is fire-and-forget; otherwise it names
// the sound object, so a later stop can reach it.
struct ScriptSoundEvent {
    int id = -1;
    std::string soundId;
    float volume = 0.5f;
    bool looped = false;
    bool positional = false;
    glm::vec3 position {0.0f, 0.0f, 0.0f};
};

// The only way the runtime reaches its host. The order is fixed; an empty slot
// switches its feature off, and the runtime tests every slot before calling.
// Of these, only partChanged, humanoidChanged, moveCharacter, kickPlayer,
// objectsChanged and toolChanged may change the world's parts: the runtime
// moves its world epoch on after them (RuntimeCore::worldEpoch), and what it
// keeps about the parts (their addresses among it) holds only within one.
struct ScriptCallbacks {
    std::function<void(int partIndex)> partChanged;
    std::function<void(int playerId, const HumanoidState&)> humanoidChanged;
    std::function<void(int playerId, const glm::vec3&)> moveCharacter;
    std::function<void(const std::string&)> chatLine;
    // A line of script output: its start, and how many bytes after it the
    // runtime counted without building (0 for a line built whole; a line
    // longer than the log can ever take is built only in part).
    std::function<void(const std::string& line, uint64_t restBytes)> output;
    std::function<void(int playerId, const std::string& message)> kickPlayer;
    std::function<void(const std::string& name, const std::string& payload, int targetPlayer)> fireRemote;
    std::function<void(const std::string& name, unsigned requestId, const std::string& payload)> invokeServer;
    std::function<void(int, int, bool ok, const std::string& payloadOrError)> invokeReply;
    std::function<void()> objectsChanged;
    std::function<void(int playerId)> toolChanged;
    std::function<void(const ScriptSoundEvent&)> playSound;
    std::function<void(int soundId)> stopSound;
    std::function<std::future<DataStoreResult>(const DataStoreRequest&)> dataStoreRequest;
    std::function<bool(int keyCode)> isKeyDown;
    std::function<int(int partIndex)> toNetworkId;
    std::function<int(int networkId)> fromNetworkId;
};
