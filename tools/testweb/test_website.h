#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small website on 127.0.0.1 for tests and local runs: real HTTP/1.1 over
// TCP (or TLS with a certificate nobody trusts), one request per connection,
// canned answers chosen by verb and path, and a record of every request it
// saw.

// How an answer goes out; the ways a misbehaving website can send it.
enum class AnswerMode {
    Whole,    // status, headers and body at once
    Dribble,  // the body one byte at a time, `dribbleMs` apart
    Huge,     // `hugeBytes` of filler streamed without a length
    Redirect, // `status` (a 3xx) with "Location: <location>" and no body
};

struct WebAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;         // wait before answering (a slow website)
    bool dropConnection = false; // close without any answer
    AnswerMode mode = AnswerMode::Whole;
    int dribbleMs = 500;
    size_t hugeBytes = 0;
    std::string location;
};

class Connection;

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path;   // target without the query
    std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
    std::string body;

    // The first header of that name (case-insensitive); "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

class TestWebsite {
public:
    TestWebsite() = default;
    ~TestWebsite();
    TestWebsite(const TestWebsite&) = delete;
    TestWebsite& operator=(const TestWebsite&) = delete;

    // Listens on 127.0.0.1:port (0 picks a free port) and serves on a thread.
    bool start(int port, std::string& error);
    // The same, speaking TLS with a freshly made self-signed certificate.
    bool startTls(int port, std::string& error);
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" ("https://" when speaking TLS)
    std::string base() const;

    // The answer for a verb and path. A path ending in '/' also answers every
    // path below it. Unknown paths get a 404 HTML page.
    void setAnswer(const std::string& method, const std::string& path, const WebAnswer& answer);
    // Answers a working website gives: login, token exchange, verification,
    // avatar, launch redemption, users, friends, reports and version.
    void setDefaultAnswers();
    // The version "/api/client/version" offers (JSON-escaped by the caller).
    void setClientVersion(const std::string& version);

    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    // Connections that opened with a TLS handshake; they are closed at once.
    int tlsHandshakes() const { return tlsHandshakes_; }
    // Body bytes that went out for the last streamed (Huge or Dribble) answer
    // before it ended or the client went away.
    size_t lastStreamedBytes() const { return lastStreamedBytes_; }

private:
    void serve();
    void handle(Connection& client);
    void sendAnswer(Connection& client, const WebAnswer& answer);
    WebAnswer answerFor(const std::string& method, const std::string& path) const;

    int listenSocket_ = -1;
    int port_ = 0;
    std::atomic<bool> running_ {false};
    std::atomic<int> tlsHandshakes_ {0};
    std::atomic<size_t> lastStreamedBytes_ {0};
    struct ssl_ctx_st* tls_ = nullptr; // set while speaking TLS
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, WebAnswer> answers_;
    std::vector<RecordedRequest> requests_;
};
