#include "test_website.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxHead = 65536;
constexpr size_t kMaxBody = 1 << 20;
constexpr int kReadTimeoutMs = 2000;

const char* reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

void sendAll(int socket, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(socket, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Reads until `done` says the bytes are complete, the peer closes or it
// stays silent too long.
template <typename Done>
bool readUntil(int socket, std::string& data, Done done)
{
    char buffer[4096];
    while (!done()) {
        pollfd waiting {socket, POLLIN, 0};
        if (::poll(&waiting, 1, kReadTimeoutMs) <= 0)
            return false;
        ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > kMaxHead + kMaxBody)
            return false;
    }
    return true;
}

}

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

void TestWebsite::stop()
{
    if (!running_.exchange(false))
        return;
    thread_.join();
    ::close(listenSocket_);
    listenSocket_ = -1;
}

std::string TestWebsite::base() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void TestWebsite::setAnswer(const std::string& method, const std::string& path, const WebAnswer& answer)
{
    std::lock_guard lock(mutex_);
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
    setAnswer("POST", "/api/friends/request", json(R"({"success":true,"relationship":"pending"})"));
    setAnswer("POST", "/api/reports", json(R"({"success":true,"relationship":"none"})"));
    setClientVersion("1.0");
}

void TestWebsite::setClientVersion(const std::string& version)
{
    WebAnswer answer;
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
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        int client = ::accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        handle(client);
        ::close(client);
    }
}

void TestWebsite::handle(int client)
{
    std::string data;
    constexpr char kTlsHandshakeRecord = 0x16;
    if (!readUntil(client, data, [&] { return !data.empty(); }))
        return;
    if (data[0] == kTlsHandshakeRecord) {
        ++tlsHandshakes_;
        return;
    }
    if (!readUntil(client, data, [&] { return data.find("\r\n\r\n") != std::string::npos || data.size() > kMaxHead; }))
        return;
    size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return;

    RecordedRequest request;
    std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t firstSpace = requestLine.find(' ');
    size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string::npos || firstSpace == lastSpace)
        return;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.path = request.target.substr(0, request.target.find('?'));

    size_t contentLength = 0;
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
        if (strcasecmp(line.substr(0, colon).c_str(), "Content-Length") == 0)
            contentLength = std::strtoul(value.c_str(), nullptr, 10);
    }
    if (contentLength > kMaxBody)
        return;
    size_t bodyStart = headEnd + 4;
    readUntil(client, data, [&] { return data.size() >= bodyStart + contentLength; });
    request.body = data.substr(bodyStart, contentLength);

    WebAnswer answer = answerFor(request.method, request.path);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    if (answer.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    if (answer.dropConnection)
        return;
    std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonFor(answer.status) + "\r\n"
        + "Content-Type: " + answer.contentType + "\r\n" + "Content-Length: " + std::to_string(answer.body.size())
        + "\r\n" + "Connection: close\r\n\r\n" + answer.body;
    sendAll(client, response);
}
