#pragma once

#include "platform/tcp_socket.h"

#include <sys/types.h>

// Who is at the other end of a loopback connection. Every local user can
// connect to a loopback listener; one that takes a secret from its peer asks
// this before it reads a byte.

// The peer's socket as the kernel records it.
struct PeerSocket {
    uid_t owner = 0;
    // The socket's inode while a process holds it; 0 once every holder has
    // closed it and the kernel alone finishes the connection (an orphan, in
    // FIN_WAIT2 or TIME_WAIT, which the kernel shows as root's).
    unsigned long inode = 0;
    int state = 0; // TCP_ESTABLISHED ... as in <netinet/tcp.h>
};

enum class PeerLookup {
    Found,
    NotFound,    // no socket has the connection's ends (it may already be gone)
    Unavailable, // the source could not be asked
};

// Asks the kernel's socket diagnostics for the one socket whose ends are
// `connection`'s (an accepted IPv4 loopback connection) the other way round:
// the peer's own socket, from an IPv4 or an IPv6 socket alike.
PeerLookup askSocketDiagnostics(SocketHandle connection, PeerSocket& peer);
// The same from /proc/net/tcp and /proc/net/tcp6, read whole: for a kernel
// without socket diagnostics.
PeerLookup readSocketTables(SocketHandle connection, PeerSocket& peer);

// A socket of this process's user that a process still holds, on a
// connection that is still open on its side. An orphan never counts: root's
// uid on it says nothing about who sent what it carried.
bool isLiveSocketOfThisUser(const PeerSocket& peer);

// True when the other end of `connection` is a live socket of this user:
// asked of the socket diagnostics, or of the tables where those can't be
// asked. False for any other user, an orphan, and a socket not found.
bool loopbackPeerIsThisUser(SocketHandle connection);
