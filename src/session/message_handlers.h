#pragma once

// One handler per server message type. Each takes its record copied out of
// a payload that already passed the type's size rule (message_table.cpp),
// so none re-checks a length: counted records come as a list of exactly the
// announced count, and the bytes after a header are exactly as many as the
// header carries.

#include "session/protocol_records.h"
#include "session/read_packet.h"

#include <string_view>

void handleWelcome(const WelcomePacket& packet);
void handlePlayerJoin(const PlayerJoinPacket& packet);
void handlePlayerLeave(const PlayerLeavePacket& packet);
void handlePlayerState(const PlayerStatePacket& packet);
void handleChat(const ChatPacket& packet);
void handlePlayerList(RecordList<PlayerListEntry> entries);
void handleWorldState(RecordList<PartRecord> records);
void handlePartAdd(const PartAddPacket& packet);
void handleHumanoidState(const HumanoidStatePacket& packet);
void handleClientScript(const ClientScriptHeader& header, std::string_view source);
void handleRemoteEvent(const RemoteEventHeader& header, std::string_view values);
void handlePlayerStats(const PlayerStatsPacket& packet);
void handleInvokeResult(const InvokeResultHeader& header, std::string_view data);
void handlePlaySound(const PlaySoundPacket& packet);
void handleStopSound(const StopSoundPacket& packet);
void handleTools(const ToolsPacket& packet);
void handleHeldTool(const HeldToolState& packet);
void handleKick(const KickPacket& packet);
void handleTeleport(const TeleportPacket& packet);
void handleWorldUpdate(RecordList<PartUpdate> updates);
