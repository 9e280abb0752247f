#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A browser's side of one connection to the listener.
class BrowserConnection {
public:
    explicit BrowserConnection(int port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~BrowserConnection() { ::close(socket_); }

    bool connected() const { return connected_; }
    void send(const std::string& text) { ASSERT_EQ(::send(socket_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }

    // Whatever the listener wrote before closing; "" when it closed silently.
    // Returns early with `stillOpen` when nothing came within the wait.
    std::string answer(bool* stillOpen = nullptr, int waitMs = 1000)
    {
        std::string data;
        char buffer[4096];
        for (;;) {
            pollfd entry {socket_, POLLIN, 0};
            if (::poll(&entry, 1, waitMs) <= 0) {
                if (stillOpen)
                    *stillOpen = true;
                return data;
            }
            ssize_t n = ::recv(socket_, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return data;
            data.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int socket_ = -1;
    bool connected_ = false;
};

// The browser's request when the website sends it back with `query`.
inline std::string authLine(const std::string& query) { return "GET /auth?" + query + " HTTP/1.1\r\nHost: x\r\n\r\n"; }
