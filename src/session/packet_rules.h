#pragma once

#include <cstdint>

// The size rule of a message type's row (message_table.h), applied to every
// frame before any handler sees it and before anything is sent. False for a type above 24 or a payload
// above 65536 bytes. Rules that read a count or length from the payload fail
// on a null payload or one too short to hold that field.
bool validatePacket(uint8_t type, const void* payload, uint32_t length);

// The type's name as the protocol tables write it; "UNKNOWN" above 24.
const char* packetTypeName(uint8_t type);
