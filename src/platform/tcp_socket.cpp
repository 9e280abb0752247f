/*
 * Wraps the POSIX calls the game connection needs so that they return a handle or an IoStatus
 * instead of blocking or raising SIGPIPE. A client creates a socket and connectWithTimeout makes
 * it non-blocking and waits with poll. A host takes a non-blocking loopback listener and drains it
 * with acceptWaiting. sendSome and receiveSome each make one call, retry only on EINTR, and leave
 * retrying on WouldBlock to the caller.
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SocketHandle createTcpSocket()
{
    // SOCK_CLOEXEC closes the descriptor in any program the client execs.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

void closeSocket(SocketHandle socket)
{
    if (socket != kInvalidSocket)
        ::close(socket);
}

bool setNonBlocking(SocketHandle socket)
{
    int flags = ::fcntl(socket, F_GETFL, 0);
    // The other status flags are kept; a failure of either fcntl call gives false.
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool parseIpv4(const std::string& host, unsigned int& addressNetworkOrder)
{
    in_addr address {};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    // inet_pton already stores s_addr in network order, so it is passed on as it is.
    addressNetworkOrder = address.s_addr;
    return true;
}

bool connectWithTimeout(SocketHandle socket, unsigned int addressNetworkOrder, int port,
                        std::chrono::milliseconds limit)
{
    if (!setNonBlocking(socket))
        return false;
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = addressNetworkOrder;
    // Only the low 16 bits are used: port 70000 becomes 4464.
    target.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));

    if (::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0)
        return true;
    // A non-blocking connect normally returns EINPROGRESS; any other error is an immediate
    // failure.
    if (errno != EINPROGRESS)
        return false;

    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The time left is measured again each round, so a poll cut short by a signal does not
        // restart the full limit: with 3000 ms and a signal after 1200 ms, the next poll waits
        // about 1800 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry {socket, POLLOUT, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        int error = 0;
        socklen_t size = sizeof(error);
        // Writability only means the connect finished; SO_ERROR tells whether it succeeded.
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return false;
        if (error == 0) {
            // Small state messages go out every frame; don't let Nagle hold them.
            int on = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        }
        return error == 0;
    }
}

IoStatus sendSome(SocketHandle socket, const char* data, size_t length, size_t& count)
{
    count = 0;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a send on a broken connection into EPIPE, reported as Failed, instead
        // of SIGPIPE.
        sent = ::send(socket, data, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent > 0) {
        count = static_cast<size_t>(sent);
        return IoStatus::Done;
    }
    if (sent == 0)
        return IoStatus::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return IoStatus::WouldBlock;
    return IoStatus::Failed;
}

IoStatus receiveSome(SocketHandle socket, char* data, size_t capacity, size_t& count)
{
    count = 0;
    ssize_t received;
    do {
        received = ::recv(socket, data, capacity, 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0) {
        count = static_cast<size_t>(received);
        return IoStatus::Done;
    }
    if (received == 0)
        return IoStatus::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return IoStatus::WouldBlock;
    return IoStatus::Failed;
}

SocketHandle listenOnLoopback(int port)
{
    SocketHandle socket = createTcpSocket();
    if (socket == kInvalidSocket)
        return kInvalidSocket;
    // Lets a new listener take a port whose old connections linger closed;
    // two listeners still can't share a port.
    int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    // Short-circuit order: a failed bind skips listen, and any failure closes the socket.
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(socket, SOMAXCONN) != 0
        || !setNonBlocking(socket)) {
        closeSocket(socket);
        return kInvalidSocket;
    }
    return socket;
}

SocketHandle acceptWaiting(SocketHandle listener)
{
    for (;;) {
        SocketHandle accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // EAGAIN, meaning nothing is waiting, ends the loop like any other error.
        if (accepted >= 0)
            return accepted;
        // A connection that broke off before it was taken is skipped.
        if (errno != EINTR && errno != ECONNABORTED)
            return kInvalidSocket;
    }
}
