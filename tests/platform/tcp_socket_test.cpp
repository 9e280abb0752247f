#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

TEST(TcpSocket, ConnectGivesUpWithinItsLimit)
{
    // A listener that never accepts, with its queue full: further connects
    // get no answer at all, like an unreachable host.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t size = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    int port = ntohs(address.sin_port);

    std::vector<SocketHandle> sockets;
    bool timedOut = false;
    for (int attempt = 0; attempt < 8 && !timedOut; ++attempt) {
        SocketHandle socket = createTcpSocket();
        sockets.push_back(socket);
        auto begin = std::chrono::steady_clock::now();
        bool ok = connectWithTimeout(socket, address.sin_addr.s_addr, port, 300ms);
        auto took = std::chrono::steady_clock::now() - begin;
        if (!ok) {
            timedOut = true;
            EXPECT_GE(took, 250ms);
            EXPECT_LT(took, 3s);
        }
    }
    EXPECT_TRUE(timedOut) << "the queue never filled";
    for (SocketHandle socket : sockets)
        closeSocket(socket);
    ::close(listener);
}

TEST(TcpSocket, OnlyDottedIpv4AddressesParse)
{
    unsigned int address = 0;
    EXPECT_TRUE(parseIpv4("127.0.0.1", address));
    for (const char* host : {"localhost", "", "256.1.1.1", "1.2.3", "::1", "1.2.3.4 "})
        EXPECT_FALSE(parseIpv4(host, address)) << host;
}

namespace {

bool isOpen(SocketHandle socket)
{
    return ::fcntl(socket, F_GETFD) != -1;
}

} // namespace

// The number is closed once, by its last owner: a moved-from owner closes
// nothing, not even a new socket that the system gave the same number.
TEST(OwnedSocket, ClosesOnceByItsLastOwner)
{
    SocketHandle number = createTcpSocket();
    ASSERT_NE(number, kInvalidSocket);
    {
        OwnedSocket first(number);
        {
            OwnedSocket second(std::move(first));
            EXPECT_FALSE(first.valid());
            EXPECT_EQ(second.get(), number);
            EXPECT_TRUE(isOpen(number));
        }
        EXPECT_FALSE(isOpen(number));
        SocketHandle reused = createTcpSocket();
        ASSERT_EQ(reused, number) << "the system did not hand the lowest number out again";
        OwnedSocket keeper(reused);
        first = OwnedSocket(); // the emptied owner goes
        EXPECT_TRUE(isOpen(reused));

        // Taking another socket's place closes the one held before.
        OwnedSocket other(createTcpSocket());
        SocketHandle replaced = other.get();
        other = std::move(keeper);
        EXPECT_FALSE(isOpen(replaced));
        EXPECT_TRUE(isOpen(reused));
        EXPECT_EQ(other.release(), reused);
        EXPECT_TRUE(isOpen(reused));
        closeSocket(reused);
    }
}
