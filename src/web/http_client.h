#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// How long a request may take from start to last byte, and how large its
// answer may grow. A request that goes past either gives no answer at all.
struct RequestLimits {
    std::chrono::milliseconds total;
    size_t maxBodyBytes;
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
};

// One blocking request to the website. The answer's body is returned
// whatever the HTTP status; "" means no answer came (bad URL, no connection,
// TLS failure, no response, a limit passed, a refused redirect, or the
// client is closing). A non-empty bearer token goes into an
// "Authorization: Bearer" header, and only ever to the origin of `url`.
std::string sendHttpRequest(const HttpRequest& request);

std::string httpGet(const std::string& url, const std::string& bearerToken);
std::string httpPostJson(const std::string& url, const std::string& jsonBody, const std::string& bearerToken);

// Called every tenth of a second or so while a request started on the
// calling thread waits, so that thread can keep its window answering (and
// notice a close) during a long wait. Null removes it.
void setRequestWaitHook(void (*hook)());

constexpr const char* kUserAgent = "ZORV Client/1.0";
