#pragma once

#include "platform/tcp_socket.h"

// Who is at the other end of a loopback connection. Every local user can
// connect to a loopback listener; one that takes a secret from its peer asks
// this before it reads a byte.

// True when the other end of `connection` (an accepted IPv4 loopback
// connection) is a socket of this process's user, as the kernel's table of
// TCP sockets records it. False for any other user, and whenever the peer's
// socket cannot be found (it may already be gone).
bool loopbackPeerIsThisUser(SocketHandle connection);
