#pragma once

#include <cstdint>

// One handler per server message type. Each gets a payload that already
// passed its size rule and re-checks the length it reads.
using MessageHandler = void (*)(const char* payload, uint32_t length);

void handleWelcome(const char* payload, uint32_t length);
void handlePlayerJoin(const char* payload, uint32_t length);
void handlePlayerLeave(const char* payload, uint32_t length);
void handlePlayerState(const char* payload, uint32_t length);
void handleChat(const char* payload, uint32_t length);
void handlePlayerList(const char* payload, uint32_t length);
void handleWorldState(const char* payload, uint32_t length);
void handlePartAdd(const char* payload, uint32_t length);
void handleHumanoidState(const char* payload, uint32_t length);
void handleClientScript(const char* payload, uint32_t length);
void handleRemoteEvent(const char* payload, uint32_t length);
void handlePlayerStats(const char* payload, uint32_t length);
void handleInvokeResult(const char* payload, uint32_t length);
void handlePlaySound(const char* payload, uint32_t length);
void handleStopSound(const char* payload, uint32_t length);
void handleTools(const char* payload, uint32_t length);
void handleHeldTool(const char* payload, uint32_t length);
void handleKick(const char* payload, uint32_t length);
void handleTeleport(const char* payload, uint32_t length);
void handleWorldUpdate(const char* payload, uint32_t length);
