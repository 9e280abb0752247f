#pragma once

#include "platform/owned_descriptor.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

// A thin layer over POSIX TCP sockets for the game connection.
using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

enum class IoStatus {
    Done,       // bytes moved (count > 0)
    WouldBlock, // non-blocking socket has nothing to give or take right now
    Closed,     // the peer closed (receive returned 0, or send made no progress)
    Failed,     // any other error
};

SocketHandle createTcpSocket();
void closeSocket(SocketHandle socket);

// The one owner of a socket.
using OwnedSocket = OwnedDescriptor;
bool setNonBlocking(SocketHandle socket);

// Parses a dotted IPv4 address; no name lookup.
bool parseIpv4(const std::string& host, unsigned int& addressNetworkOrder);

// Connects without stalling longer than `limit`; the socket is left
// non-blocking either way.
bool connectWithTimeout(SocketHandle socket, unsigned int addressNetworkOrder, int port,
                        std::chrono::milliseconds limit);

// A non-blocking listener on 127.0.0.1 only; kInvalidSocket when the port
// cannot be taken.
SocketHandle listenOnLoopback(int port);
// The next waiting connection, made non-blocking; kInvalidSocket when none is
// waiting.
SocketHandle acceptWaiting(SocketHandle listener);

// One send without SIGPIPE; `count` receives the bytes taken.
IoStatus sendSome(SocketHandle socket, const char* data, size_t length, size_t& count);
// One receive; `count` receives the bytes read.
IoStatus receiveSome(SocketHandle socket, char* data, size_t capacity, size_t& count);
