#include "platform/loopback_peer.h"

#include "support/other_user.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback listener on a free port, and the connections it takes.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        socklen_t size = sizeof(address);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    void TearDown() override { ::close(listener); }

    SocketHandle acceptOne()
    {
        pollfd entry {listener, POLLIN, 0};
        if (::poll(&entry, 1, 5000) != 1)
            return kInvalidSocket;
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    int listener = -1;
    int port = 0;
};

}

TEST_F(PeerTest, OwnConnectionsAreThisUsersFromEitherKindOfSocket)
{
    for (bool fromIpv6 : {false, true}) {
        int browser = connectToLoopback(port, fromIpv6);
        ASSERT_GE(browser, 0) << fromIpv6;
        SocketHandle accepted = acceptOne();
        ASSERT_NE(accepted, kInvalidSocket);
        EXPECT_TRUE(loopbackPeerIsThisUser(accepted)) << fromIpv6;
        ::close(accepted);
        ::close(browser);
    }
}

TEST_F(PeerTest, AnotherUsersConnectionIsNot)
{
    if (std::string why = otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    for (bool fromIpv6 : {false, true}) {
        int ready[2], hold[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(hold), 0);
        pid_t child = startAsOtherUser([&] {
            ::close(hold[1]);
            int socket = connectToLoopback(port, fromIpv6);
            if (socket < 0)
                return 2;
            (void)!::write(ready[1], "c", 1);
            char byte;
            (void)!::read(hold[0], &byte, 1); // until the parent has looked
            return 0;
        });
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user could not connect";
        SocketHandle accepted = acceptOne();
        ASSERT_NE(accepted, kInvalidSocket);
        EXPECT_FALSE(loopbackPeerIsThisUser(accepted)) << fromIpv6;
        ::close(hold[1]);
        EXPECT_EQ(waitForOtherUser(child), 0);
        ::close(accepted);
        ::close(ready[0]);
    }
}
