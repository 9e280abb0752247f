#include "platform/loopback_peer.h"

#include "platform/private_files.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// An end of a connection as the kernel's tables print it: the address as
// 32-bit words in hexadecimal (one for IPv4, four for IPv6), a colon, the
// port in hexadecimal.
struct TableEnd {
    std::vector<uint32_t> words;
    unsigned port = 0;
};

bool parseTableEnd(const std::string& text, TableEnd& end)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon % 8 != 0 || colon + 1 >= text.size())
        return false;
    for (size_t at = 0; at < colon; at += 8) {
        char* stop = nullptr;
        std::string word = text.substr(at, 8);
        end.words.push_back(static_cast<uint32_t>(std::strtoul(word.c_str(), &stop, 16)));
        if (*stop != '\0')
            return false;
    }
    char* stop = nullptr;
    end.port = static_cast<unsigned>(std::strtoul(text.c_str() + colon + 1, &stop, 16));
    return *stop == '\0';
}

// The words an address has in a table: IPv4 as itself, or as the IPv6
// address it maps to (a peer may connect from an IPv6 socket).
std::vector<uint32_t> tableWords(const sockaddr_in& address, bool ipv6Table)
{
    if (!ipv6Table)
        return {address.sin_addr.s_addr};
    return {0, 0, htonl(0xffffu), address.sin_addr.s_addr};
}

// The owner of the table's row whose local end is `peer` and whose remote end
// is `ours`: the peer's own socket, not the one we accepted.
bool findPeerOwner(const char* table, const sockaddr_in& peer, const sockaddr_in& ours, uid_t& owner)
{
    std::string text;
    if (!readWholeRegularFile(table, text))
        return false;
    bool ipv6 = std::string(table).find("tcp6") != std::string::npos;
    const std::vector<uint32_t> peerWords = tableWords(peer, ipv6);
    const std::vector<uint32_t> ourWords = tableWords(ours, ipv6);
    std::istringstream rows(text);
    std::string row;
    std::getline(rows, row); // the column names
    while (std::getline(rows, row)) {
        // sl local remote st tx:rx tr:when retransmits uid ...
        std::istringstream fields(row);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        TableEnd localEnd, remoteEnd;
        if (!parseTableEnd(local, localEnd) || !parseTableEnd(remote, remoteEnd))
            continue;
        if (localEnd.words != peerWords || localEnd.port != ntohs(peer.sin_port) || remoteEnd.words != ourWords
            || remoteEnd.port != ntohs(ours.sin_port))
            continue;
        char* stop = nullptr;
        unsigned long value = std::strtoul(uid.c_str(), &stop, 10);
        if (*stop != '\0')
            return false;
        owner = static_cast<uid_t>(value);
        return true;
    }
    return false;
}

}

bool loopbackPeerIsThisUser(SocketHandle connection)
{
    sockaddr_in ours {}, peer {};
    socklen_t length = sizeof(ours);
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &length) != 0 || ours.sin_family != AF_INET)
        return false;
    length = sizeof(peer);
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET)
        return false;
    uid_t owner = 0;
    if (!findPeerOwner("/proc/net/tcp", peer, ours, owner) && !findPeerOwner("/proc/net/tcp6", peer, ours, owner))
        return false;
    return owner == ::geteuid();
}
