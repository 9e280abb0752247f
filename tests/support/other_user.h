#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// Another local user, played by a forked child that drops to `nobody`: what
// any user on the machine could do to the client's loopback listeners. Only
// root can switch users; otherUserUnavailable() says why a test must skip.

// "" when this process can run children as another user, else the reason.
std::string otherUserUnavailable();

// Forks a child that becomes `nobody` (uid and gid 65534, no other groups)
// and exits with body()'s result, or 99 when the switch failed.
pid_t startAsOtherUser(const std::function<int()>& body);

// The child's exit code; -1 when it died otherwise.
int waitForOtherUser(pid_t child);

// Connects to 127.0.0.1:port from an IPv4 or (for an IPv4-mapped address) an
// IPv6 socket; -1 on failure.
int connectToLoopback(int port, bool fromIpv6Socket = false);

// The local port of a socket; 0 when it has none.
int localPortOf(int socket);

// Waits, up to 5 seconds, until the kernel's tables show the closed socket
// that went from `peerPort` to `listenerPort` the way they show an orphan
// once the listener's side has acknowledged its close: owned by root, with
// no inode. False when it never does.
bool waitUntilOrphanShowsAsRoot(int peerPort, int listenerPort);
