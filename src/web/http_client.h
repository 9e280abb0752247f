#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

// How long a request may take from start to last byte, and how large its
// answer may grow. A request that goes past either gives no answer at all.
// A transfer slower than `minBytesPerSecond` for 30 s in a row is cut off
// too, whatever its total limit.
struct RequestLimits {
    std::chrono::milliseconds total;
    size_t maxBodyBytes;
    long minBytesPerSecond = 1;
};

// API answers are short JSON texts; a website that sends more, or takes
// longer, is misbehaving and must not hold or fill the client.
constexpr RequestLimits kApiRequestLimits {std::chrono::seconds(30), size_t(1) << 20};

struct HttpRequest {
    std::string url;
    bool post = false;
    std::string body; // POST only, sent as it is with "Content-Type: application/json"
    std::string bearerToken;
    RequestLimits limits = kApiRequestLimits;
    // When set, the answer's bytes go here as they arrive instead of into
    // the returned text; returning false ends the transfer.
    std::function<bool(const char* data, size_t size)> sink;
    // When set and true, the transfer stops within a tenth of a second.
    const std::atomic<bool>* cancelled = nullptr;
};

// What came of a request beyond its body.
struct HttpOutcome {
    bool complete = false; // the whole answer arrived
    bool tooLarge = false; // past limits.maxBodyBytes
    bool stopped = false;  // the sink refused, `cancelled` or a close request
};

// One blocking request to the website. The answer's body is returned
// whatever the HTTP status; "" means no answer came (bad URL, no connection,
// TLS failure, no response, a limit passed, a refused redirect, or the
// client is closing). A non-empty bearer token goes into an
// "Authorization: Bearer" header, and only ever to the origin of `url`.
std::string sendHttpRequest(const HttpRequest& request);
std::string sendHttpRequest(const HttpRequest& request, HttpOutcome& outcome);

std::string httpGet(const std::string& url, const std::string& bearerToken);
std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken);

// Called every tenth of a second or so while a request started on the
// calling thread waits, so that thread can keep its window answering (and
// notice a close) during a long wait. Null removes it.
void setRequestWaitHook(void (*hook)());

// A GET whose body is streamed into a new file at `path` (created 0600; an
// existing file is never written). False, with an English reason, when the
// file can't be made, the transfer breaks off, the body grows past `maxBytes`
// (then `tooLarge`, when given, is set) or `cancelled` turns true; the file
// then holds whatever had arrived.
bool httpDownloadToFile(const std::string& url, const std::string& path, size_t maxBytes,
                        const std::atomic<bool>& cancelled, std::string& error, bool* tooLarge = nullptr);

constexpr const char* kUserAgent = "ZORV Client/1.0";
