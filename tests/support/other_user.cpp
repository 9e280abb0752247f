/*
 * Plays another local user by forking a child that drops to nobody, and connects to the client's
 * loopback ports. It then reads the kernel's TCP tables to see when a closed connection has become
 * an orphan owned by root.
 */
#include "support/other_user.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;
}

std::string otherUserUnavailable()
{
    return ::geteuid() == 0 ? std::string() : "switching to another user needs root";
}

pid_t startAsOtherUser(const std::function<int()>& body)
{
    pid_t child = ::fork();
    // The parent gets the child's pid, or -1 when fork failed. Only the child goes on to switch
    // users.
    if (child != 0)
        return child;
    // The supplementary groups and the gid are dropped before the uid, because once the uid is no
    // longer root they can't be changed. The getuid check confirms that the switch really took
    // effect.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::getuid() != kNobody)
        ::_exit(99);
    ::_exit(body());
}

int waitForOtherUser(pid_t child)
{
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int connectToLoopback(int port, bool fromIpv6Socket)
{
    int socket = ::socket(fromIpv6Socket ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    int result = -1;
    if (fromIpv6Socket) {
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr);
        address.sin6_port = htons(static_cast<uint16_t>(port));
        result = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        result = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    if (result != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

int localPortOf(int socket)
{
    sockaddr_storage address {};
    socklen_t size = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

namespace {

// A table end is a hex address, a colon and a hex port. ":1F90" gives 8080, and text with no colon
// gives 0.
unsigned portOfTableEnd(const std::string& end)
{
    size_t colon = end.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<unsigned>(std::strtoul(end.c_str() + colon + 1, nullptr, 16));
}

bool tablesShowOrphanAsRoot(int peerPort, int listenerPort)
{
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream rows(table);
        std::string row;
        // The first line holds the column titles.
        std::getline(rows, row);
        while (std::getline(rows, row)) {
            std::istringstream fields(row);
            // sl local remote st tx:rx tr:when retransmits uid timeout inode
            std::string skip, local, remote, uid, inode;
            // Rows that don't have all ten leading fields are passed over.
            if (!(fields >> skip >> local >> remote >> skip >> skip >> skip >> skip >> uid >> skip >> inode))
                continue;
            // The first row from peerPort to listenerPort decides the result, even when it doesn't
            // yet show root and no inode, so the caller polls again.
            if (portOfTableEnd(local) == static_cast<unsigned>(peerPort)
                && portOfTableEnd(remote) == static_cast<unsigned>(listenerPort))
                return uid == "0" && inode == "0";
        }
    }
    return false;
}

}

bool waitUntilOrphanShowsAsRoot(int peerPort, int listenerPort)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The tables are read again every 5 ms until they match or the 5-second deadline passes.
    while (!tablesShowOrphanAsRoot(peerPort, listenerPort)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
