#pragma once

#include <cstring>

// Copies a packed wire record out of a payload; payload bytes have no
// alignment to rely on.
template <typename Packet>
Packet readPacket(const char* payload)
{
    Packet packet;
    std::memcpy(&packet, payload, sizeof(packet));
    return packet;
}
