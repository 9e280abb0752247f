#pragma once

#include "platform/tcp_socket.h"

#include <chrono>
#include <cstdint>

// A full send buffer is retried every millisecond; when the peer takes no byte
// for this long the send gives up, so a server that stops reading can't
// freeze the client.
constexpr std::chrono::milliseconds kSendStallLimit {5000};

// The only way anything writes to the game server. Validates the payload with
// the type's size rule and writes one whole frame; holds the caller until
// every byte went out. False on an invalid message, a send error, a closed
// peer or a stall.
bool sendPacket(SocketHandle socket, uint8_t type, const void* payload, uint32_t length);
bool sendPacket(SocketHandle socket, uint8_t type, const void* payload, uint32_t length,
                std::chrono::milliseconds stallLimit);
