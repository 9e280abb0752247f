#pragma once

#include "platform/tcp_socket.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Sign-in on the website's own page: a small HTTP listener on 127.0.0.1 waits
// for the browser to come back with a token, polled once per frame.

constexpr int kFirstSignInPort = 39170;
constexpr int kLastSignInPort = 39189;
constexpr size_t kMaxSignInClients = 8;
// Connections taken off the listener's queue in one poll. Every one costs a
// look-up of its peer; any local user can queue thousands, and the frame that
// polls must stay short. The rest wait for the next frames.
constexpr size_t kMaxSignInAcceptsPerPoll = 8;
constexpr size_t kMaxSignInRequest = 16384;
constexpr size_t kSignInReceiveSize = 2048;
// A connection that sends nothing for this long is closed, so that a few
// silent ones cannot keep the browser's redirect out.
constexpr std::chrono::milliseconds kSignInIdleLimit {10000};

// What SignInServer::poll found.
enum class SignInPollResult {
    NotListening,
    KeepWaiting,
    SignedIn,    // a token arrived
    SignInFailed, // the browser came back without a token
};

struct SignInClient {
    OwnedSocket socket;
    std::string request; // bytes so far, never more than kMaxSignInRequest
    std::chrono::steady_clock::time_point lastActive; // accepted, or last bytes received
};

class SignInServer {
public:
    SignInServer() = default;
    ~SignInServer() { stop(); }
    // It owns its sockets: taking another listener's place closes this one
    // first, and there are never two owners of one socket.
    SignInServer(const SignInServer&) = delete;
    SignInServer& operator=(const SignInServer&) = delete;
    SignInServer& operator=(SignInServer&& other) noexcept;

    // Opens the listener and builds the website address to open; a running
    // listener is replaced.
    bool start(const std::string& webBase, const std::string& clientName, std::string& signInUrl, std::string& error);
    // One non-blocking round of accepting (at most kMaxSignInAcceptsPerPoll),
    // reading and answering. Only connections from this user's own live
    // sockets are kept; others are closed before a byte is read. When all
    // places are taken, a new connection replaces the one that has been
    // silent longest.
    SignInPollResult poll(std::string& token, std::string& name, std::string& error);
    void stop();

    OwnedSocket listenSocket; // empty while stopped
    int port = 0;
    std::string expectedState; // 32 lower-case hex digits; kept after a stop
    std::vector<SignInClient> clients;
    std::chrono::milliseconds idleLimit = kSignInIdleLimit;
    size_t acceptedInLastPoll = 0; // each one's peer was looked up
};


// Answers one complete request head: KeepWaiting, SignedIn or SignInFailed.
SignInPollResult handleSignInRequest(SignInServer& server, SignInClient& client, std::string& token,
                                     std::string& name, std::string& error);
void sendHtmlPage(SocketHandle socket, int status, const std::string& reason, const std::string& title,
                  const std::string& message);
// `byteCount` bytes from the system's cryptographic source as lower-case hex;
// false, with `out` unchanged, when the source fails.
bool randomHex(size_t byteCount, std::string& out);
