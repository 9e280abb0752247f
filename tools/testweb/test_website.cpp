/*
 * Serves HTTP/1.1 on a loopback port from one thread, one connection at a time. serve accepts a
 * socket, wraps it (with a TLS session when a self-signed context exists) in a Connection, and
 * handle reads the head and body, records the request, looks up a canned WebAnswer by method and
 * path and hands it to the sender that kModes pairs with its mode. mutex_ guards answers_ and
 * requests_, which test threads change and read while the server thread runs; the counters and
 * running_ are atomics read without it. Each connection closes after a single answer when its
 * Connection goes out of scope.
 */
#include "test_website.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Limits for the request head and body; readUntil stops once it holds more than their sum.
constexpr size_t kMaxHead = 65536;
constexpr size_t kMaxBody = 1 << 20;
// Each wait for incoming bytes gives up after this long; serve also uses it, in whole seconds, as
// the TLS socket's receive timeout.
constexpr int kReadTimeoutMs = 2000;
constexpr size_t kStreamChunk = 65536;

// Any status not listed is sent with the reason phrase "Status", so tests may use any number.
const char* reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// A certificate made on the spot and signed by itself: a TLS website that no
// client should trust.
SSL_CTX* makeSelfSignedContext(std::string& error)
{
    // All three objects are attempted before the single check, so one cleanup path covers every
    // failure.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    bool made = key && certificate && context;
    if (made) {
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from an hour before now until a day after, so a client clock a little behind still
        // sees it in force.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        // Issuer equals subject, which is what makes the certificate self-signed.
        X509_set_issuer_name(certificate, name);
        made = X509_sign(certificate, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(context, certificate) == 1
            && SSL_CTX_use_PrivateKey(context, key) == 1;
    }
    // The context keeps its own references to the certificate and key, so the local ones are
    // released on both paths.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!made) {
        error = "Could not make a self-signed certificate";
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

}

// One accepted client, plain or over TLS.
class Connection {
public:
    Connection(int socket, SSL* tls) : socket_(socket), tls_(tls) {}
    ~Connection()
    {
        // SSL_shutdown sends the TLS close notice before the session is freed and the socket
        // closed.
        if (tls_) {
            SSL_shutdown(tls_);
            SSL_free(tls_);
        }
        ::close(socket_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False once the client has gone.
    bool sendAll(const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            // SSL_write takes an int length; any zero or negative return ends the loop as a gone
            // client.
            ssize_t n = tls_ ? SSL_write(tls_, data.data() + done, static_cast<int>(data.size() - done))
                             : ::send(socket_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until `done` says the bytes are complete, the peer closes or it
    // stays silent too long.
    template <typename Done>
    bool readUntil(std::string& data, Done done)
    {
        char buffer[4096];
        while (!done()) {
            // TLS may already hold decrypted bytes read off the socket, which poll cannot see, so
            // poll is skipped while SSL_pending reports any.
            bool buffered = tls_ && SSL_pending(tls_) > 0;
            pollfd waiting {socket_, POLLIN, 0};
            if (!buffered && ::poll(&waiting, 1, kReadTimeoutMs) <= 0)
                return false;
            ssize_t n = tls_ ? SSL_read(tls_, buffer, sizeof(buffer)) : ::recv(socket_, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(n));
            // Stops a client that keeps sending from growing the buffer without bound.
            if (data.size() > kMaxHead + kMaxBody)
                return false;
        }
        return true;
    }

    // The client closed its end: it waits for no answer any more.
    bool peerGone() const
    {
        // A zero-timeout poll that only asks whether the peer has shut down its side or the socket
        // has failed.
        pollfd waiting {socket_, POLLRDHUP, 0};
        return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

private:
    int socket_;
    SSL* tls_;
};

namespace {

using Sender = bool (*)(Connection& client, const WebAnswer& answer, const std::atomic<bool>& running,
                        std::atomic<size_t>& streamed);

std::string statusLine(int status)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonFor(status) + "\r\n";
}

std::string headWithLength(const WebAnswer& answer, size_t length)
{
    return statusLine(answer.status) + "Content-Type: " + answer.contentType + "\r\n"
        + "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// Waits in short steps so that stopping the website is never held up.
bool waitWhileRunning(int milliseconds, const std::atomic<bool>& running)
{
    // Sleeps in steps of at most 10 ms: a 25 ms wait runs as 10, 10 and 5. Returns false when the
    // website was stopped.
    for (int waited = 0; waited < milliseconds && running; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, milliseconds - waited)));
    return running;
}

bool sendWhole(Connection& client, const WebAnswer& answer, const std::atomic<bool>&, std::atomic<size_t>&)
{
    return client.sendAll(headWithLength(answer, answer.body.size()) + answer.body);
}

bool sendDribble(Connection& client, const WebAnswer& answer, const std::atomic<bool>& running,
                 std::atomic<size_t>& streamed)
{
    // Content-Length announces the whole body before the first byte, so the client expects all of
    // it.
    if (!client.sendAll(headWithLength(answer, answer.body.size())))
        return false;
    for (char byte : answer.body) {
        // Each byte waits dribbleMs first; a 3-byte body at 500 ms takes about 1.5 s. streamed
        // counts only bytes that went out.
        if (!waitWhileRunning(answer.dribbleMs, running) || !client.sendAll(std::string(1, byte)))
            return false;
        ++streamed;
    }
    return true;
}

bool sendHuge(Connection& client, const WebAnswer& answer, const std::atomic<bool>& running,
              std::atomic<size_t>& streamed)
{
    // No Content-Length, so the body ends only when the connection closes.
    if (!client.sendAll(statusLine(answer.status) + "Content-Type: " + answer.contentType
                        + "\r\nConnection: close\r\n\r\n"))
        return false;
    const std::string chunk(kStreamChunk, 'x');
    // With hugeBytes 100000 this sends 65536 bytes, then 34464; it stops early once running_ is
    // cleared.
    for (size_t sent = 0; sent < answer.hugeBytes && running; sent += chunk.size()) {
        if (!client.sendAll(chunk.substr(0, std::min(chunk.size(), answer.hugeBytes - sent))))
            return false;
        streamed += std::min(chunk.size(), answer.hugeBytes - sent);
    }
    return true;
}

bool sendRedirect(Connection& client, const WebAnswer& answer, const std::atomic<bool>&, std::atomic<size_t>&)
{
    return client.sendAll(statusLine(answer.status) + "Location: " + answer.location
                          + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

struct ModeEntry {
    AnswerMode mode;
    Sender send;
};

// sendAnswer searches this table by mode; a mode without an entry sends nothing and the connection
// just closes.
const ModeEntry kModes[] = {
    {AnswerMode::Whole, sendWhole},
    {AnswerMode::Dribble, sendDribble},
    {AnswerMode::Huge, sendHuge},
    {AnswerMode::Redirect, sendRedirect},
};

}

// Returns the first match in the order received; an absent header and an empty one both give "",
// which hasHeader tells apart.
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

TestWebsite::~TestWebsite()
{
    stop();
}

bool TestWebsite::start(int port, std::string& error)
{
    // startTls calls this after setting tls_, so serve sees the TLS context from its first pass.
    listenSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenSocket_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    int yes = 1;
    ::setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listenSocket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listenSocket_, 16) != 0) {
        error = std::strerror(errno);
        ::close(listenSocket_);
        listenSocket_ = -1;
        return false;
    }
    socklen_t length = sizeof(address);
    ::getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    running_ = true;
    thread_ = std::thread([this] { serve(); });
    return true;
}

bool TestWebsite::startTls(int port, std::string& error)
{
    // When the certificate cannot be made, start is not tried and error keeps the certificate
    // message.
    tls_ = makeSelfSignedContext(error);
    return tls_ && start(port, error);
}

void TestWebsite::stop()
{
    // The thread is joined before the listener closes and before tls_ is freed, as serve uses
    // both.
    if (running_.exchange(false)) {
        thread_.join();
        ::close(listenSocket_);
        listenSocket_ = -1;
    }
    SSL_CTX_free(tls_);
    tls_ = nullptr;
}

std::string TestWebsite::base() const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void TestWebsite::setAnswer(const std::string& method, const std::string& path, const WebAnswer& answer)
{
    std::lock_guard lock(mutex_);
    // A second call for the same method and path replaces the earlier answer.
    answers_[{method, path}] = answer;
}

void TestWebsite::setDefaultAnswers()
{
    auto json = [](const std::string& body) {
        WebAnswer answer;
        answer.body = body;
        return answer;
    };
    setAnswer("POST", "/api/login", json(R"({"success":true,"token":"login-token"})"));
    setAnswer("POST", "/api/client/token", json(R"({"success":true,"token":"client-token"})"));
    setAnswer("POST", "/api/verify", json(R"({"success":true,"username":"tester"})"));
    setAnswer("GET", "/api/avatar",
              json(R"({"success":true,"headColor":[1,0.5,0.25],"torsoColor":[0,0,1],"faceId":"classic","accessories":""})"));
    setAnswer("POST", "/api/launch/redeem",
              json(R"({"success":true,"token":"launch-token","host":"127.0.0.1","port":7777,"gameId":3})"));
    setAnswer("GET", "/api/users/",
              json(R"({"success":true,"relationship":"none","friendCount":2,"createdAt":"2026-01-01"})"));
    setAnswer("POST", "/api/friends/request", json(R"({"success":true,"relationship":"outgoing"})"));
    setAnswer("POST", "/api/reports", json(R"({"success":true,"relationship":"none"})"));
    // The version answer is part of the defaults, so a later setClientVersion call overrides it.
    setClientVersion("1.0");
}

void TestWebsite::setClientVersion(const std::string& version)
{
    WebAnswer answer;
    // The version goes into the JSON as given, so the caller must escape it.
    answer.body = "{\"version\":\"" + version + "\"}";
    setAnswer("GET", "/api/client/version", answer);
}

std::vector<RecordedRequest> TestWebsite::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestWebsite::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

WebAnswer TestWebsite::answerFor(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    // Exact entries win; otherwise any entry ending in '/' answers paths under it, and
    // "/api/users/" answers GET "/api/users/42". Among several such prefixes the smallest key in
    // map order wins, so "/api/" beats "/api/users/".
    auto exact = answers_.find({method, path});
    if (exact != answers_.end())
        return exact->second;
    for (const auto& [key, answer] : answers_)
        if (key.first == method && !key.second.empty() && key.second.back() == '/'
            && path.compare(0, key.second.size(), key.second) == 0)
            return answer;
    WebAnswer missing;
    missing.status = 404;
    missing.contentType = "text/html";
    missing.body = "<html><body><h1>404 Not Found</h1></body></html>";
    return missing;
}

void TestWebsite::serve()
{
    while (running_) {
        pollfd waiting {listenSocket_, POLLIN, 0};
        // The 20 ms timeout lets the loop notice a cleared running_ quickly.
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        int socket = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // The Connection's destructor closes each plain socket at the end of this block.
        if (!tls_) {
            Connection client(socket, nullptr);
            handle(client);
            continue;
        }
        // A client that stalls in the handshake must not hold the website.
        timeval limit {kReadTimeoutMs / 1000, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        // In TLS mode every attempt is counted, including handshakes that fail.
        ++tlsHandshakes_;
        SSL* session = SSL_new(tls_);
        if (!session) {
            ::close(socket);
            continue;
        }
        SSL_set_fd(session, socket);
        // Wrapped before SSL_accept so a failed handshake still frees the session and closes the
        // socket.
        Connection client(socket, session);
        if (SSL_accept(session) == 1)
            handle(client);
        // Clears this thread's OpenSSL error queue so one connection's failure does not linger
        // into the next.
        ERR_clear_error();
    }
}

void TestWebsite::handle(Connection& client)
{
    std::string data;
    constexpr char kTlsHandshakeRecord = 0x16;
    // Waits for the first byte alone, so a plain server can recognise a TLS ClientHello by its
    // record type 0x16.
    if (!client.readUntil(data, [&] { return !data.empty(); }))
        return;
    // Counted and closed without an answer; nothing is recorded.
    if (!tls_ && data[0] == kTlsHandshakeRecord) {
        ++tlsHandshakes_;
        return;
    }
    // The head ends at the first blank line; past kMaxHead bytes without one the read stops.
    if (!client.readUntil(data, [&] { return data.find("\r\n\r\n") != std::string::npos || data.size() > kMaxHead; }))
        return;
    size_t headEnd = data.find("\r\n\r\n");
    // A head without a blank line is dropped with no answer and no record.
    if (headEnd == std::string::npos)
        return;

    RecordedRequest request;
    std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    // "GET /a?b=1 HTTP/1.1" gives method "GET", target "/a?b=1" (between the first and last space)
    // and path "/a".
    std::string requestLine = head.substr(0, lineEnd);
    size_t firstSpace = requestLine.find(' ');
    size_t lastSpace = requestLine.rfind(' ');
    // A request line with fewer than two spaces is dropped.
    if (firstSpace == std::string::npos || firstSpace == lastSpace)
        return;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.path = request.target.substr(0, request.target.find('?'));

    size_t contentLength = 0;
    // Walks the remaining head lines; a line without a colon is skipped, and only leading spaces
    // are trimmed from a value.
    while (lineEnd != std::string::npos) {
        size_t next = head.find("\r\n", lineEnd + 2);
        std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        lineEnd = next;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
        // If Content-Length repeats, the last one wins.
        if (strcasecmp(line.substr(0, colon).c_str(), "Content-Length") == 0)
            contentLength = std::strtoul(value.c_str(), nullptr, 10);
    }
    // Bodies over 1 MiB are dropped with no answer and no record.
    if (contentLength > kMaxBody)
        return;
    size_t bodyStart = headEnd + 4;
    // The result is ignored: a short body is recorded with whatever arrived, since substr clamps
    // to the data.
    client.readUntil(data, [&] { return data.size() >= bodyStart + contentLength; });
    request.body = data.substr(bodyStart, contentLength);

    // The request is recorded before any delay or drop, so tests can see it even when no answer
    // follows.
    WebAnswer answer = answerFor(request.method, request.path);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // One connection at a time: a slow answer to a client that has given up
    // and gone would hold every client after it.
    for (int waited = 0; waited < answer.delayMs; waited += 10) {
        // Checked every 10 ms: a stopped website or a departed client ends the wait without an
        // answer.
        if (!running_ || client.peerGone())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, answer.delayMs - waited)));
    }
    // Returning lets the Connection destructor close the socket with no answer sent.
    if (answer.dropConnection)
        return;
    sendAnswer(client, answer);
}

void TestWebsite::sendAnswer(Connection& client, const WebAnswer& answer)
{
    // Reset for every answer, so it reflects only the latest; Whole and Redirect answers leave it
    // at 0.
    lastStreamedBytes_ = 0;
    for (const ModeEntry& entry : kModes)
        if (entry.mode == answer.mode) {
            entry.send(client, answer, running_, lastStreamedBytes_);
            return;
        }
}
