#pragma once

#include "platform/tcp_socket.h"
#include "session/packet_type.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <type_traits>

// A full send buffer is retried every millisecond; when the peer takes no byte
// for this long the send gives up, so a server that stops reading can't
// freeze the client.
constexpr std::chrono::milliseconds kSendStallLimit {5000};

// Builds one frame from a type and its payload, checks the frame's payload
// against the type's size rule and writes the whole frame; holds the caller
// until every byte went out. False, with nothing sent, on an invalid
// message; false on a send error, a closed peer or a stall.
bool sendPacket(SocketHandle socket, uint8_t type, const void* payload, uint32_t length);
bool sendPacket(SocketHandle socket, uint8_t type, const void* payload, uint32_t length,
                std::chrono::milliseconds stallLimit);

// The application's one way to write to the game server: the message's
// record (or fixed header) and the bytes that follow it, if its type carries
// any, sent through sendPacket on the game connection. False, with nothing
// sent, while there is no connection. Each caller decides what a false
// means: the join and the state send end the connection, chat says so in
// the chat, the rest drop the message and leave a lost connection to the
// next state send to notice.
bool sendGameMessageBytes(PacketType type, const void* record, uint32_t recordSize, std::string_view trailing);

template <typename Record>
bool sendGameMessage(PacketType type, const Record& record, std::string_view trailing = {})
{
    static_assert(std::is_trivially_copyable_v<Record>, "a wire record is sent as its bytes");
    return sendGameMessageBytes(type, &record, uint32_t(sizeof(Record)), trailing);
}
