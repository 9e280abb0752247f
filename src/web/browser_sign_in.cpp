/*
 * Runs a loopback HTTP listener for browser sign-in. start opens the first free port in a fixed
 * range, makes a random state value, and builds the login address whose redirect points back to
 * that port and state. The caller then calls poll repeatedly. Each poll drops idle clients,
 * accepts a bounded number of connections from this user only, reads until a full request header
 * has arrived, and passes the request to handleSignInRequest. A success, or a failure once the
 * state matches, stops the listener. Any other request gets an error page, and the wait goes on.
 */
#include "web/browser_sign_in.h"

#include "platform/loopback_peer.h"
#include "platform/protected_data.h"
#include "web/url_text.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// 16 random bytes, which make a state of 32 hex digits.
constexpr size_t kStateBytes = 16;

// Compares every byte whatever the earlier ones were, so the time taken does
// not tell how much of a guessed state was right.
bool sameState(const std::string& given, const std::string& expected)
{
    // A length mismatch returns at once. Only the content comparison takes the same time whatever
    // the bytes are.
    if (given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

// Erasing shifts the later clients down one place, so a caller must not advance its index after a
// close.
void closeClient(std::vector<SignInClient>& clients, size_t index)
{
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
}

// Returns the index of the least recently active client, or 0 when there is only one.
size_t longestSilent(const std::vector<SignInClient>& clients)
{
    size_t oldest = 0;
    for (size_t i = 1; i < clients.size(); ++i)
        if (clients[i].lastActive < clients[oldest].lastActive)
            oldest = i;
    return oldest;
}

}

bool randomHex(size_t byteCount, std::string& out)
{
    static const char kDigits[] = "0123456789abcdef";
    std::vector<unsigned char> bytes(byteCount, 0);
    if (!fillSecureRandom(bytes.data(), bytes.size()))
        return false;
    std::string text;
    for (unsigned char byte : bytes) {
        // The high nibble comes first, so a byte 0xa3 becomes "a3".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    // out is assigned only after success, so a failed call leaves it as it was.
    out = text;
    return true;
}

bool SignInServer::start(const std::string& webBase, const std::string& clientName, std::string& signInUrl,
                         std::string& error)
{
    // Any earlier listener and its clients are closed first, so a restart gets a new state and
    // port.
    stop();
    if (!randomHex(kStateBytes, expectedState)) {
        error = "Could not create a sign-in nonce.";
        return false;
    }
    SocketHandle listener = kInvalidSocket;
    int chosen = kFirstSignInPort;
    // The loop's increment runs once more after a successful listen. That is why port is set to
    // chosen - 1 below.
    for (; chosen <= kLastSignInPort && listener == kInvalidSocket; ++chosen)
        listener = listenOnLoopback(chosen);
    if (listener == kInvalidSocket) {
        error = "Could not open a local sign-in port (39170-39189 are all in use).";
        return false;
    }
    listenSocket.reset(listener);
    port = chosen - 1;

    std::string redirect = "http://127.0.0.1:" + std::to_string(port) + "/auth?state=" + expectedState;
    std::string base = webBase;
    // Trailing slashes are removed so the login path does not get a double slash.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The whole redirect is encoded as a single value, so its own "?" and "=" characters cannot
    // break up the login query.
    signInUrl = base + "/login?client=" + urlEncode(clientName) + "&redirect=" + urlEncode(redirect);
    return true;
}

SignInServer& SignInServer::operator=(SignInServer&& other) noexcept
{
    // Without this check, a self-move would stop this object and then move from the stopped
    // object.
    if (this == &other)
        return *this;
    // stop closes this object's own listener and clients before taking over the other's.
    stop();
    listenSocket = std::move(other.listenSocket);
    port = std::exchange(other.port, 0);
    expectedState = std::move(other.expectedState);
    clients = std::move(other.clients);
    // Cleared explicitly, because a moved-from vector is only guaranteed to be valid, not empty.
    other.clients.clear();
    idleLimit = other.idleLimit;
    acceptedInLastPoll = std::exchange(other.acceptedInLastPoll, 0);
    return *this;
}

void SignInServer::stop()
{
    // expectedState is kept. Only start replaces it.
    clients.clear();
    listenSocket.reset();
    port = 0;
}

SignInPollResult SignInServer::poll(std::string& token, std::string& name, std::string& error)
{
    // Once a sign-in has succeeded or failed, stop has already run, so any later poll returns
    // here.
    if (listenSocket == kInvalidSocket)
        return SignInPollResult::NotListening;

    auto now = std::chrono::steady_clock::now();
    // Clients idle longer than idleLimit are closed first. The same now is used for the whole
    // poll.
    for (size_t i = 0; i < clients.size();) {
        if (now - clients[i].lastActive > idleLimit)
            closeClient(clients, i);
        else
            ++i;
    }
    acceptedInLastPoll = 0;
    // At most kMaxSignInAcceptsPerPoll connections are accepted per call. Any others are left for
    // a later poll.
    while (acceptedInLastPoll < kMaxSignInAcceptsPerPoll) {
        SocketHandle accepted = acceptWaiting(listenSocket);
        if (accepted == kInvalidSocket)
            break;
        ++acceptedInLastPoll;
        // Any local user can connect, and the state is on the browser's
        // command line for all of them to read: a connection that is not our
        // own user's could hand us their token. It is closed unread, and so
        // is one whose peer has already closed its socket: the kernel no
        // longer says whose it was.
        if (!loopbackPeerIsThisUser(accepted)) {
            closeSocket(accepted);
            continue;
        }
        // When the client list is full, the client that has been silent longest makes room for the
        // new one.
        if (clients.size() >= kMaxSignInClients)
            closeClient(clients, longestSilent(clients));
        // A new client starts with an empty request and counts as active now.
        clients.push_back({OwnedSocket(accepted), {}, now});
    }

    for (size_t i = 0; i < clients.size();) {
        char buffer[kSignInReceiveSize];
        size_t count = 0;
        // Each client gets one receive per poll. WouldBlock means no data yet, so the client is
        // kept.
        IoStatus status = receiveSome(clients[i].socket, buffer, sizeof(buffer), count);
        if (status == IoStatus::WouldBlock) {
            ++i;
            continue;
        }
        // Any status other than Done or WouldBlock drops the client.
        if (status != IoStatus::Done) {
            closeClient(clients, i);
            continue;
        }
        SignInClient& client = clients[i];
        client.request.append(buffer, count);
        // lastActive changes only when data arrives, so a connection that never sends anything
        // times out.
        client.lastActive = now;
        // The size limit is checked after appending, so a single receive can push the request over
        // it.
        if (client.request.size() > kMaxSignInRequest) {
            closeClient(clients, i);
            continue;
        }
        // Only the end of the header is waited for. Any body after it is ignored.
        if (client.request.find("\r\n\r\n") == std::string::npos) {
            ++i;
            continue;
        }
        SignInPollResult result = handleSignInRequest(*this, client, token, name, error);
        // The client is closed whatever the result, after its page has been sent. The index is not
        // advanced, because the next client has shifted into position i.
        closeClient(clients, i);
        // A KeepWaiting answer, such as a bad path or the wrong state, leaves the listener open
        // for another attempt.
        if (result == SignInPollResult::SignedIn || result == SignInPollResult::SignInFailed) {
            stop();
            return result;
        }
    }
    return SignInPollResult::KeepWaiting;
}

SignInPollResult handleSignInRequest(SignInServer& server, SignInClient& client, std::string& token,
                                     std::string& name, std::string& error)
{
    // Only the request line is used. For example, "GET /auth?state=ab&token=x HTTP/1.1" gives the
    // method GET and the target "/auth?state=ab&token=x".
    std::string line = client.request.substr(0, client.request.find("\r\n"));
    size_t firstSpace = line.find(' ');
    size_t lastSpace = line.rfind(' ');
    // The line needs two separate spaces, one between method and target and one between target and
    // version.
    if (firstSpace == std::string::npos || firstSpace == lastSpace) {
        sendHtmlPage(client.socket, 400, "Bad Request", "Bad request", "Return to the app and try again.");
        return SignInPollResult::KeepWaiting;
    }
    std::string method = line.substr(0, firstSpace);
    std::string target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    size_t mark = target.find('?');
    std::string path = target.substr(0, mark);
    // With no "?" in the target, the query is empty.
    std::string query = mark == std::string::npos ? std::string() : target.substr(mark + 1);

    if (method != "GET" || path != "/auth") {
        sendHtmlPage(client.socket, 404, "Not Found", "Not found", "");
        return SignInPollResult::KeepWaiting;
    }
    // The state is checked before the token is read, so a request without the right state can
    // never end the wait.
    if (!sameState(getQueryParam(query, "state"), server.expectedState)) {
        sendHtmlPage(client.socket, 403, "Forbidden", "Sign-in not accepted",
                     "This sign-in did not come from the window that is waiting for it. Start again from the app.");
        return SignInPollResult::KeepWaiting;
    }
    token = getQueryParam(query, "token");
    name = getQueryParam(query, "username");
    // If the state is right but the token is empty, the sign-in counts as failed, and unlike the
    // earlier rejections this stops the listener.
    if (!token.empty()) {
        sendHtmlPage(client.socket, 200, "OK", "Signed in", "You can close this tab and return to the app.");
        return SignInPollResult::SignedIn;
    }
    sendHtmlPage(client.socket, 400, "Bad Request", "Sign-in failed", "Return to the app and try again.");
    error = "The browser did not return a session.";
    return SignInPollResult::SignInFailed;
}

void sendHtmlPage(SocketHandle socket, int status, const std::string& reason, const std::string& title,
                  const std::string& message)
{
    std::string body = "<!doctype html><meta charset=\"utf-8\"><title>" + title
        + "</title><body style=\"font-family:system-ui,sans-serif;background:#06070a;color:#eef1f7;display:grid;"
          "place-items:center;min-height:100vh;margin:0\"><div><h1>"
        + title + "</h1><p>" + message + "</p></div></body>";
    char head[256];
    // Content-Length is the body's size in bytes. The header says Connection: close because the
    // caller closes the client right after this page is sent.
    std::snprintf(head, sizeof(head),
                  "HTTP/1.1 %d %s\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %zu\r\n"
                  "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
                  status, reason.c_str(), body.size());
    std::string response = head + body;
    size_t sent = 0;
    // The page is sent in one call, and nothing about the send is returned to the caller.
    sendSome(socket, response.data(), response.size(), sent);
}
