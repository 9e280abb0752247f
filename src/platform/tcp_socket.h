#pragma once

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

// The one owner of a socket: closes it once, when it goes or is replaced.
// It moves (the source is left empty) but never copies, so no two owners
// can close the same number, which the system may have handed out again.
class OwnedSocket {
public:
    OwnedSocket() = default;
    explicit OwnedSocket(SocketHandle socket) : handle(socket) { }
    ~OwnedSocket() { closeSocket(handle); }
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;
    OwnedSocket(OwnedSocket&& other) noexcept : handle(other.release()) { }
    OwnedSocket& operator=(OwnedSocket&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    SocketHandle get() const { return handle; }
    // Reads as the number it holds, so the calls that take a SocketHandle
    // take it as they are; that lends the number, ownership stays here.
    operator SocketHandle() const { return handle; }
    bool valid() const { return handle != kInvalidSocket; }
    // Closes the socket held (if any) and holds `socket` instead.
    void reset(SocketHandle socket = kInvalidSocket)
    {
        closeSocket(std::exchange(handle, socket));
    }
    SocketHandle release() { return std::exchange(handle, kInvalidSocket); }

private:
    SocketHandle handle = kInvalidSocket;
};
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
