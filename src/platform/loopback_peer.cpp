#include "platform/loopback_peer.h"

#include "platform/private_files.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel answers a diagnostics request while it is being sent; the wait
// only covers a kernel that does not.
constexpr int kDiagnosticsWaitMs = 20;

// States in which the peer's side of the connection is still open or still
// closing under its holder's hand. Listening, TIME_WAIT and closed sockets
// never carry a request.
constexpr int kLiveStates[] = {TCP_ESTABLISHED, TCP_FIN_WAIT1, TCP_FIN_WAIT2,
                               TCP_CLOSE_WAIT,  TCP_CLOSING,   TCP_LAST_ACK};

// The connection's two ends, as the accepted socket sees them.
bool connectionEnds(SocketHandle connection, sockaddr_in& ours, sockaddr_in& peer)
{
    socklen_t length = sizeof(ours);
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &length) != 0 || ours.sin_family != AF_INET)
        return false;
    length = sizeof(peer);
    return ::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET;
}

struct DiagnosticsRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// An IPv4 address in a request's four words: the first for IPv4, the IPv6
// address it maps to for IPv6.
void setDiagnosticsAddress(int family, const sockaddr_in& address, __be32 (&words)[4])
{
    if (family == AF_INET) {
        words[0] = address.sin_addr.s_addr;
        return;
    }
    words[2] = htonl(0xffffu);
    words[3] = address.sin_addr.s_addr;
}

bool sameEnds(const inet_diag_sockid& id, const inet_diag_sockid& asked)
{
    return id.idiag_sport == asked.idiag_sport && id.idiag_dport == asked.idiag_dport
        && std::equal(std::begin(id.idiag_src), std::end(id.idiag_src), std::begin(asked.idiag_src))
        && std::equal(std::begin(id.idiag_dst), std::end(id.idiag_dst), std::begin(asked.idiag_dst));
}

// One exact lookup (no dump flag): the kernel finds the one socket of
// `family` with these ends in its connection table.
PeerLookup askForSocket(int diagnostics, int family, const sockaddr_in& theirs, const sockaddr_in& ours,
                        PeerSocket& peer)
{
    DiagnosticsRequest request {};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.body.sdiag_family = static_cast<uint8_t>(family);
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    inet_diag_sockid& asked = request.body.id;
    asked.idiag_sport = theirs.sin_port;
    asked.idiag_dport = ours.sin_port;
    setDiagnosticsAddress(family, theirs, asked.idiag_src);
    setDiagnosticsAddress(family, ours, asked.idiag_dst);
    asked.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    asked.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diagnostics, &request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel))
        != static_cast<ssize_t>(sizeof(request)))
        return PeerLookup::Unavailable;

    pollfd answerReady {diagnostics, POLLIN, 0};
    if (::poll(&answerReady, 1, kDiagnosticsWaitMs) != 1)
        return PeerLookup::Unavailable;
    alignas(nlmsghdr) char buffer[8192];
    sockaddr_nl sender {};
    socklen_t senderSize = sizeof(sender);
    ssize_t received = ::recvfrom(diagnostics, buffer, sizeof(buffer), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&sender), &senderSize);
    // Only the kernel's answer counts, never a message another process sent.
    if (received <= 0 || sender.nl_pid != 0)
        return PeerLookup::Unavailable;
    int length = static_cast<int>(received);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
        if (message->nlmsg_type == NLMSG_ERROR) {
            if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                return PeerLookup::Unavailable;
            int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
            return error == ENOENT ? PeerLookup::NotFound : PeerLookup::Unavailable;
        }
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            continue;
        const auto* answer = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
        if (!sameEnds(answer->id, asked))
            continue;
        peer.owner = static_cast<uid_t>(answer->idiag_uid);
        peer.inode = answer->idiag_inode;
        peer.state = answer->idiag_state;
        return PeerLookup::Found;
    }
    return PeerLookup::NotFound;
}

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

bool parseNumber(const std::string& text, int base, unsigned long& value)
{
    char* stop = nullptr;
    value = std::strtoul(text.c_str(), &stop, base);
    return !text.empty() && *stop == '\0';
}

// The words an address has in a table: IPv4 as itself, or as the IPv6
// address it maps to (a peer may connect from an IPv6 socket).
std::vector<uint32_t> tableWords(const sockaddr_in& address, bool ipv6Table)
{
    if (!ipv6Table)
        return {address.sin_addr.s_addr};
    return {0, 0, htonl(0xffffu), address.sin_addr.s_addr};
}

// The table's row whose local end is `peer` and whose remote end is `ours`:
// the peer's own socket, not the one we accepted.
PeerLookup findPeerRow(const char* table, const sockaddr_in& peer, const sockaddr_in& ours, PeerSocket& found)
{
    std::string text;
    if (!readWholeRegularFile(table, text))
        return PeerLookup::Unavailable;
    bool ipv6 = std::string(table).find("tcp6") != std::string::npos;
    const std::vector<uint32_t> peerWords = tableWords(peer, ipv6);
    const std::vector<uint32_t> ourWords = tableWords(ours, ipv6);
    std::istringstream rows(text);
    std::string row;
    std::getline(rows, row); // the column names
    while (std::getline(rows, row)) {
        // sl local remote st tx:rx tr:when retransmits uid timeout inode ...
        std::istringstream fields(row);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        TableEnd localEnd, remoteEnd;
        if (!parseTableEnd(local, localEnd) || !parseTableEnd(remote, remoteEnd))
            continue;
        if (localEnd.words != peerWords || localEnd.port != ntohs(peer.sin_port) || remoteEnd.words != ourWords
            || remoteEnd.port != ntohs(ours.sin_port))
            continue;
        unsigned long owner = 0, stateValue = 0, inodeValue = 0;
        if (!parseNumber(uid, 10, owner) || !parseNumber(state, 16, stateValue) || !parseNumber(inode, 10, inodeValue))
            return PeerLookup::NotFound;
        found.owner = static_cast<uid_t>(owner);
        found.state = static_cast<int>(stateValue);
        found.inode = inodeValue;
        return PeerLookup::Found;
    }
    return PeerLookup::NotFound;
}

}

PeerLookup askSocketDiagnostics(SocketHandle connection, PeerSocket& peer)
{
    sockaddr_in ours {}, theirs {};
    if (!connectionEnds(connection, ours, theirs))
        return PeerLookup::NotFound;
    OwnedDescriptor diagnostics(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diagnostics.valid())
        return PeerLookup::Unavailable;
    // The peer may have connected from an IPv4 socket or from an IPv6 one
    // to the mapped address; the kernel files each under its own family.
    PeerLookup fromIpv4 = askForSocket(diagnostics, AF_INET, theirs, ours, peer);
    if (fromIpv4 != PeerLookup::NotFound)
        return fromIpv4;
    return askForSocket(diagnostics, AF_INET6, theirs, ours, peer);
}

PeerLookup readSocketTables(SocketHandle connection, PeerSocket& peer)
{
    sockaddr_in ours {}, theirs {};
    if (!connectionEnds(connection, ours, theirs))
        return PeerLookup::NotFound;
    PeerLookup fromIpv4 = findPeerRow("/proc/net/tcp", theirs, ours, peer);
    if (fromIpv4 == PeerLookup::Found)
        return fromIpv4;
    PeerLookup fromIpv6 = findPeerRow("/proc/net/tcp6", theirs, ours, peer);
    if (fromIpv6 == PeerLookup::Found || fromIpv4 == PeerLookup::Unavailable)
        return fromIpv6;
    return PeerLookup::NotFound;
}

bool isLiveSocketOfThisUser(const PeerSocket& peer)
{
    bool live = std::find(std::begin(kLiveStates), std::end(kLiveStates), peer.state) != std::end(kLiveStates);
    return live && peer.inode != 0 && peer.owner == ::geteuid();
}

bool loopbackPeerIsThisUser(SocketHandle connection)
{
    PeerSocket peer;
    PeerLookup lookup = askSocketDiagnostics(connection, peer);
    if (lookup == PeerLookup::Unavailable)
        lookup = readSocketTables(connection, peer);
    return lookup == PeerLookup::Found && isLiveSocketOfThisUser(peer);
}
