#include "support/other_user.h"

#include <arpa/inet.h>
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
    if (child != 0)
        return child;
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
