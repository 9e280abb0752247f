/*
 * Tests whether an accepted loopback TCP connection is judged to come from this user, which should
 * hold only when the peer socket is live and owned by the effective user. A fixture listens on a
 * free loopback port and accepts one connection at a time, with a timeout. The first test connects
 * from an IPv4 and then an IPv6 socket, and checks that both lookups, socket diagnostics and the
 * socket tables, report an established socket of geteuid with a nonzero inode. The second test
 * starts a peer process, sometimes as another user, which may close its socket before the parent
 * accepts; none of these connections may count as this user's.
 */
#include "platform/loopback_peer.h"

#include "support/other_user.h"

#include <arpa/inet.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback listener on a free port, and the connections it takes.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SOCK_CLOEXEC keeps the listener out of any program a forked peer might exec.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so sin_port is 0 and bind lets the kernel pick a free port, which
        // getsockname reads back below.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        socklen_t size = sizeof(address);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        // getsockname fills in the port in network byte order; ntohs turns it into the number
        // passed to connectToLoopback.
        port = ntohs(address.sin_port);
    }
    void TearDown() override { ::close(listener); }

    SocketHandle acceptOne()
    {
        // Waits at most 5000 ms for a queued connection, so a peer that never connects fails the
        // assertion instead of blocking accept forever.
        pollfd entry {listener, POLLIN, 0};
        if (::poll(&entry, 1, 5000) != 1)
            return kInvalidSocket;
        // No peer address is collected; the peer is identified afterwards from the accepted socket
        // by the lookups.
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    int listener = -1;
    int port = 0;
};

}

// The kernel's socket diagnostics answer for the one socket; the tables are
// read where those can't be asked. Both give the same verdicts.
TEST_F(PeerTest, OwnOpenConnectionsAreThisUsersFromEitherKindOfSocket)
{
    // Each pass uses a fresh client socket and closes both ends before the next pass.
    for (bool fromIpv6 : {false, true}) {
        int browser = connectToLoopback(port, fromIpv6);
        ASSERT_GE(browser, 0) << fromIpv6;
        SocketHandle accepted = acceptOne();
        ASSERT_NE(accepted, kInvalidSocket);
        EXPECT_TRUE(loopbackPeerIsThisUser(accepted)) << fromIpv6;
        // Both lookups are checked on their own, apart from whichever one loopbackPeerIsThisUser
        // relies on.
        for (auto lookup : {askSocketDiagnostics, readSocketTables}) {
            PeerSocket peer;
            PeerLookup found = lookup(accepted, peer);
            // Missing diagnostics is recorded as a failure, but the loop goes on so the tables are
            // still checked.
            if (found == PeerLookup::Unavailable && lookup == askSocketDiagnostics) {
                ADD_FAILURE() << "this kernel has no socket diagnostics; only the tables were tried";
                continue;
            }
            ASSERT_EQ(found, PeerLookup::Found) << fromIpv6;
            EXPECT_EQ(peer.owner, ::geteuid());
            EXPECT_NE(peer.inode, 0u);
            EXPECT_EQ(peer.state, TCP_ESTABLISHED);
            EXPECT_TRUE(isLiveSocketOfThisUser(peer));
        }
        ::close(accepted);
        ::close(browser);
    }
}

// A peer that has closed its socket leaves an orphan the kernel finishes on
// its own, shown as root's with no inode once the close is acknowledged:
// whoever sent what it carried, it never counts as this user's, also for a
// client run as root. Another user's open socket never counts either.
TEST_F(PeerTest, OrphansAndOtherUsersSocketsAreNotThisUsers)
{
    struct Peer {
        bool otherUser;
        bool closed;
    };
    // Own-and-closed, other-and-open and other-and-closed; the own open socket is covered by the
    // previous test.
    const Peer peers[] = {{false, true}, {true, false}, {true, true}};
    for (const Peer& who : peers) {
        // Only the other-user cases are skipped when no other user can be used; the own closed
        // case still runs.
        if (std::string why = otherUserUnavailable(); who.otherUser && !why.empty()) {
            std::printf("skipping another user's peer: %s\n", why.c_str());
            continue;
        }
        for (bool fromIpv6 : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "other user " << who.otherUser << ", closed " << who.closed
                                              << ", IPv6 socket " << fromIpv6);
            // The child sends its local port through ready; hold keeps the child, and with it its
            // socket, alive until the parent has finished checking.
            int ready[2], hold[2];
            ASSERT_EQ(::pipe(ready), 0);
            ASSERT_EQ(::pipe(hold), 0);
            // The child closes its copy of hold's write end, so its read returns only when the
            // parent closes hold[1].
            auto connectAndWait = [&] {
                ::close(hold[1]);
                int socket = connectToLoopback(port, fromIpv6);
                // On failure nothing is written, and the child's exit closes ready, so the
                // parent's read comes up short.
                if (socket < 0)
                    return 2;
                int from = localPortOf(socket);
                if (who.closed)
                    ::close(socket);
                (void)!::write(ready[1], &from, sizeof(from));
                char byte;
                (void)!::read(hold[0], &byte, 1); // until the parent has looked
                return 0;
            };
            // In the forked child, connectAndWait runs and _exit ends the process without running
            // the parent's atexit handlers or gtest teardown.
            pid_t child = who.otherUser ? startAsOtherUser(connectAndWait) : ::fork();
            if (child == 0)
                ::_exit(connectAndWait());
            ::close(ready[1]);
            ::close(hold[0]);
            int from = 0;
            ASSERT_EQ(::read(ready[0], &from, sizeof(from)), static_cast<ssize_t>(sizeof(from)))
                << "the peer could not connect";
            if (who.closed) {
                // Without this wait the verdict could be taken before the orphan turns into
                // root's, while it still shows as this user's.
                ASSERT_TRUE(waitUntilOrphanShowsAsRoot(from, port));
            }
            SocketHandle accepted = acceptOne();
            ASSERT_NE(accepted, kInvalidSocket);
            EXPECT_FALSE(loopbackPeerIsThisUser(accepted));
            for (auto lookup : {askSocketDiagnostics, readSocketTables}) {
                PeerSocket peer;
                // A lookup that cannot find the peer is allowed; only a found peer must not count
                // as this user's.
                if (lookup(accepted, peer) == PeerLookup::Found) {
                    EXPECT_FALSE(isLiveSocketOfThisUser(peer));
                    if (who.closed) {
                        EXPECT_EQ(peer.inode, 0u);
                    }
                }
            }
            ::close(hold[1]);
            // Closing hold[1] releases the child, which should then exit with status 0.
            EXPECT_EQ(waitForOtherUser(child), 0);
            ::close(accepted);
            ::close(ready[0]);
        }
    }
}
